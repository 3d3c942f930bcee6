// The first-run tour: open on the very first start, again from Settings; once closed it is seen.
import { useCallback, useState } from "react";
import { isFlagSet, setFlag, storageKeys } from "../lib/storage";

// The very first start: the tour has not been seen and no settings were ever stored.
function firstStart(): boolean {
  return !isFlagSet(storageKeys.tourSeen) && localStorage.getItem(storageKeys.settings) === null;
}

export interface TourHandlers {
  /** Its last step's button: a first scan unless there are results already. */
  onFinish(): void;
  /** Settings' Getting Started card opens it over the dashboard. */
  onStart(): void;
}

export function useTour({ onFinish, onStart }: TourHandlers) {
  const [tourOpen, setTourOpen] = useState(firstStart);
  const closeTour = useCallback(() => {
    setFlag(storageKeys.tourSeen);
    setTourOpen(false);
  }, []);
  const finishTour = useCallback(() => {
    closeTour();
    onFinish();
  }, [closeTour, onFinish]);
  const startTour = useCallback(() => {
    onStart();
    setTourOpen(true);
  }, [onStart]);
  return { tourOpen, closeTour, finishTour, startTour };
}
