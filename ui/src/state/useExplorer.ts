// The disk explorer's state for the life of the page: the listing on screen, the roots, the picks
// and a running listing's progress. Each listing applies its own answer when it arrives, so of two
// overlapping ones the later answer decides what is shown.
import { useCallback, useRef, useState } from "react";
import { useHost } from "../host/HostContext";
import { picksWithin, withExploreEvent, type ExploreProgress } from "../model/explorer";
import { withoutKept } from "../model/keepList";
import type { SubItem } from "../model/records";
import { useLatest } from "./useLatest";

export interface ExplorerState {
  path: string;
  entries: SubItem[];
  isRoot: boolean;
  fromCache: boolean;
  /** The listing left out a child whose name no path text spells exactly. */
  unshownNames: boolean;
  roots: string[];
  picks: ReadonlySet<string>;
  loading: boolean;
  error: string;
  progress: ExploreProgress | null;
}

export const initialExplorer: ExplorerState = {
  path: "",
  entries: [],
  isRoot: true,
  fromCache: false,
  unshownNames: false,
  roots: [],
  picks: new Set(),
  loading: false,
  error: "",
  progress: null,
};

const elapsedTickMs = 250;

export function useExplorer() {
  const { explorer } = useHost();
  const [state, setState] = useState<ExplorerState>(initialExplorer);
  const current = useLatest(state);
  // Set when something outside the explorer removed files: its last listing may show them.
  const stale = useRef(false);

  const openFolder = useCallback(
    async (path: string) => {
      if (!explorer) return;
      setState((s) => ({
        ...s,
        loading: true,
        error: "",
        fromCache: false,
        progress: { path: "", bytes: 0, seconds: 0 },
      }));
      const started = Date.now();
      const timer = window.setInterval(
        () =>
          setState((s) =>
            s.progress ? { ...s, progress: { ...s.progress, seconds: (Date.now() - started) / 1000 } } : s,
          ),
        elapsedTickMs,
      );
      let unlisten: (() => void) | null = null;
      try {
        unlisten = await explorer.onProgress((event) =>
          setState((s) => (s.progress ? { ...s, progress: withExploreEvent(s.progress, event) } : s)),
        );
      } catch {
        // Without progress lines the working panel still shows the elapsed time.
      }
      try {
        const answer = await explorer.explore(path);
        const entries = answer.entries ?? [];
        setState((s) => ({
          ...s,
          path: answer.path,
          entries,
          isRoot: answer.isRoot,
          fromCache: answer.fromCache,
          unshownNames: answer.unshownNames ?? false,
          picks: picksWithin(s.picks, entries),
        }));
      } catch (error) {
        const text = typeof error === "string" ? error : "Could not read that folder.";
        setState((s) => ({ ...s, error: text, entries: [], unshownNames: false, picks: new Set() }));
      } finally {
        window.clearInterval(timer);
        unlisten?.();
        setState((s) => ({ ...s, loading: false, progress: null }));
      }
    },
    [explorer],
  );

  /**
   * Shows the explorer's last listing, or the home folder the first time, and lists again a folder
   * that a clean elsewhere may have changed; asks for the roots until it has them.
   */
  const open = useCallback(async () => {
    if (!explorer) return;
    if (current.current.roots.length === 0) {
      explorer.roots().then(
        (roots) => setState((s) => ({ ...s, roots })),
        () => undefined,
      );
    }
    if (current.current.loading) return;
    if (current.current.path === "") await openFolder("");
    else if (stale.current) {
      stale.current = false;
      await openFolder(current.current.path);
    }
  }, [explorer, openFolder, current]);

  const markStale = useCallback(() => {
    stale.current = true;
  }, []);

  const togglePick = useCallback((path: string) => {
    setState((s) => {
      const picks = new Set(s.picks);
      if (picks.has(path)) picks.delete(path);
      else picks.add(path);
      return { ...s, picks };
    });
  }, []);

  const clearPicks = useCallback(() => setState((s) => ({ ...s, picks: new Set() })), []);

  /** A kept path leaves the picks, with every pick inside it. */
  const dropPicks = useCallback((kept: string) => setState((s) => ({ ...s, picks: withoutKept(s.picks, [kept]) })), []);

  return { state, openFolder, open, togglePick, clearPicks, markStale, dropPicks };
}
