// The first-run tour's steps and where its card goes beside the part of the window a step points at.
import { goalRemovalModes } from "./clean";

export interface TourStep {
  /** The `data-tour` value of the element the step points at; none for a centred step. */
  target?: string;
  title: string;
  body: string[];
  list?: string[];
}

/** The Windows wording; the Explore Disk step only where the explorer exists. */
export function tourSteps(hasExplorer: boolean): TourStep[] {
  const hogging = goalRemovalModes("clutter");
  const steps: (TourStep | null)[] = [
    {
      title: "Welcome to Kelpa",
      body: [
        "Kelpa finds the space your apps, AI tools and developer tools leave behind, and shows you exactly what it is before anything is removed.",
        "This tour takes about a minute. You can replay it any time from Settings.",
      ],
    },
    {
      target: "scan",
      title: "Start with a scan",
      body: [
        "A scan looks through your user folder and lists everything Kelpa recognises, with its size. It runs on your computer only, uploads nothing, and changes nothing.",
      ],
    },
    {
      target: "storage",
      title: "Your disk at a glance",
      body: [
        "Free space right now. After a scan this shows how much is safe to clean, and the coloured bar shows which categories it comes from.",
      ],
    },
    {
      target: "goal-cleanup",
      title: "Free up space now: safe to clean",
      body: [
        "Caches and logs that your apps and tools rebuild on their own. The ones that cost nothing to rebuild are ticked for you.",
        "Caches are deleted outright, because their apps simply recreate them.",
      ],
    },
    {
      target: "goal-applications",
      title: "Clean up after apps",
      body: [
        "Files left behind by apps you have already uninstalled, and startup entries that point to programs that no longer exist.",
      ],
    },
    {
      target: "goal-clutter",
      title: "Find what is hogging: big and forgotten files",
      body: [
        "Your own large, old and duplicate files, and what your projects and tools can build again. Nothing here is ticked for you.",
        // The review's own words, group by group, so the two never disagree.
        `To the Recycle Bin, where you can restore them: ${hogging.toBin.join(", ")}.`,
        `Deleted for good: ${hogging.forGood.join(", ")}.`,
      ],
    },
    hasExplorer
      ? {
          target: "explorer",
          title: "Explore Disk",
          body: [
            "Browse any folder by size to find space the scan doesn't know to look for. Anything you remove from here goes to the Recycle Bin.",
          ],
        }
      : null,
    {
      title: "How cleaning works",
      list: [
        "Open a goal, tick what you want gone, then press Clean.",
        "A review screen first lists what you ticked, group by group, and says what is deleted for good and what goes to the Recycle Bin.",
        "Press Keep on anything you never want offered again.",
        "Kelpa stays inside your user folder, skips projects you are working in, and asks you to close apps that are still running.",
      ],
      body: [],
    },
    {
      target: "settings",
      title: "Settings",
      body: ["Your Keep List, Cleaning History, background disk alerts, and this tour again under Getting started."],
    },
  ];
  return steps.filter((step): step is TourStep => step !== null);
}

export interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

const gap = 14;
const margin = 12;

/** Right of the anchor, else below, else above; centred without one; kept inside the window. */
export function placeTourCard(
  anchor: Rect | null,
  width: number,
  height: number,
  windowWidth: number,
  windowHeight: number,
): { left: number; top: number } {
  let left: number;
  let top: number;
  if (!anchor) {
    left = (windowWidth - width) / 2;
    top = (windowHeight - height) / 2;
  } else {
    const right = anchor.left + anchor.width;
    const bottom = anchor.top + anchor.height;
    if (right + gap + width <= windowWidth - margin) {
      left = right + gap;
      top = anchor.top + anchor.height / 2 - height / 2;
    } else {
      left = anchor.left + anchor.width / 2 - width / 2;
      top = bottom + gap + height <= windowHeight - margin ? bottom + gap : anchor.top - gap - height;
    }
  }
  // The lower bound wins when the window is too small for the card.
  left = Math.max(margin, Math.min(left, windowWidth - width - margin));
  top = Math.max(margin, Math.min(top, windowHeight - height - margin));
  return { left, top };
}
