// The theme choice: stored, applied at once, and while it is "system" applied again whenever the
// system switches between light and dark.
import { useCallback, useEffect, useState } from "react";
import { applyTheme, darkSchemeQuery, readTheme, storageKeys, type ThemeChoice } from "../lib/storage";

export function useTheme() {
  const [theme, setTheme] = useState<ThemeChoice>(readTheme);

  useEffect(() => {
    applyTheme(theme);
    if (theme !== "system") return;
    const query = window.matchMedia?.(darkSchemeQuery);
    if (!query) return;
    const follow = () => applyTheme("system");
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);

  const chooseTheme = useCallback((choice: ThemeChoice) => {
    localStorage.setItem(storageKeys.theme, choice);
    setTheme(choice);
  }, []);

  return { theme, chooseTheme };
}
