import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";

// Waits end as soon as their condition holds; the limit only matters on a loaded machine.
configure({ asyncUtilTimeout: 10000 });

// The first-run tour would cover every view; its own tests start without this flag.
beforeEach(() => localStorage.setItem("kelpaTourSeen", "1"));

afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
  delete window.__KELPA__;
  delete window.__KELPA_IN_APP__;
});
