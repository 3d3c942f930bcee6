// The background folder indexer as the header and Settings show it: its status, read at start,
// every minute and after each pass, with the pass's live progress in between.
import { useEffect, useState } from "react";
import { errorText, stopListening, type Unlisten } from "../host/bridge";
import type { BackgroundHost } from "../host/host";
import type { PrescanStatus } from "../model/records";
import { retryHint } from "../model/settingsTexts";
import { useLatest } from "./useLatest";

export const initialIndexing: PrescanStatus = {
  enabled: true,
  active: false,
  indexedDirs: 0,
  lastRunAt: 0,
  currentPath: "",
};

const statusRereadMs = 60_000;

export function useIndexing(background: BackgroundHost | null, showError: (text: string) => void) {
  const [indexing, setIndexing] = useState<PrescanStatus>(initialIndexing);
  const latest = useLatest(showError);

  useEffect(() => {
    if (!background) return;
    let live = true;
    const readPrescan = () =>
      background.prescanStatus().then(
        (status) => live && setIndexing(status),
        () => undefined,
      );
    const stops: Promise<Unlisten>[] = [
      background.onPrescanActive((active) => {
        setIndexing((prev) => ({ ...prev, active: Boolean(active) }));
        if (!active) void readPrescan();
      }),
      background.onPrescanProgress(({ path, indexed }) =>
        setIndexing((prev) => ({ ...prev, active: true, currentPath: path, indexedDirs: indexed })),
      ),
    ];
    void readPrescan();
    const timer = window.setInterval(readPrescan, statusRereadMs);
    return () => {
      live = false;
      window.clearInterval(timer);
      stopListening(stops);
    };
  }, [background]);

  const setIndexingEnabled = async (on: boolean) => {
    if (!background) return;
    try {
      setIndexing(await background.setPrescanEnabled(on));
    } catch (error) {
      latest.current(`Couldn't change background indexing: ${errorText(error)}${retryHint}`);
    }
  };

  return { indexing, setIndexing: setIndexingEnabled };
}
