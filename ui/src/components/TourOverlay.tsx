// The first-run tour: a spotlight on the part of the window each step is about and a small card
// beside it, or a centred card over the dimmed window. Nothing behind it can be used while it is
// open; Escape closes it, the arrow keys move through it and Tab stays within its card.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { placeTourCard, tourSteps, type Rect } from "../model/tour";

export interface TourOverlayProps {
  hasExplorer: boolean;
  /** Changes when the window's layout does (the current view), so the anchor is measured again. */
  layoutKey: string;
  finishLabel: string;
  onFinish: () => void;
  onClose: () => void;
}

const spare = 6;

// A click on the backdrop does nothing, and leaves the focus in the card so the keys still work.
const keepFocus = (event: { preventDefault(): void }) => event.preventDefault();

function anchorRect(target: string | undefined): Rect | null {
  if (!target) return null;
  const element = document.querySelector(`[data-tour="${target}"]`);
  if (!element) return null;
  element.scrollIntoView({ block: "nearest", inline: "nearest" });
  const { top, left, width, height } = element.getBoundingClientRect();
  return { top, left, width, height };
}

export function TourOverlay({ hasExplorer, layoutKey, finishLabel, onFinish, onClose }: TourOverlayProps) {
  const steps = tourSteps(hasExplorer);
  const [index, setIndex] = useState(0);
  const [anchor, setAnchor] = useState<Rect | null>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const card = useRef<HTMLDivElement>(null);
  const step = steps[index];
  const last = index === steps.length - 1;

  // Measured when the step or the layout changes and on every resize of the window.
  useLayoutEffect(() => {
    const measure = () => {
      const rect = anchorRect(step.target);
      setAnchor(rect);
      const box = card.current;
      if (box) {
        setPosition(placeTourCard(rect, box.offsetWidth, box.offsetHeight, window.innerWidth, window.innerHeight));
      }
    };
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [step.target, layoutKey]);
  useEffect(() => {
    card.current?.querySelector<HTMLButtonElement>("[data-primary]")?.focus();
  }, [index]);

  const next = () => (last ? onFinish() : setIndex(index + 1));

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      onClose();
    } else if (event.key === "ArrowRight") {
      // The arrows only browse: on the last step only its button may start a scan.
      event.preventDefault();
      if (!last) setIndex(index + 1);
    } else if (event.key === "ArrowLeft") {
      event.preventDefault();
      setIndex(Math.max(0, index - 1));
    } else if (event.key === "Tab") {
      event.preventDefault();
      const buttons = [...(card.current?.querySelectorAll<HTMLButtonElement>("button") ?? [])];
      if (buttons.length === 0) return;
      const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
      const to =
        at < 0
          ? event.shiftKey
            ? buttons.length - 1
            : 0
          : (at + (event.shiftKey ? buttons.length - 1 : 1)) % buttons.length;
      buttons[to].focus();
    }
  };

  return (
    <div className="tour-root" onKeyDown={onKeyDown}>
      {anchor ? (
        <>
          <div className="tour-backdrop" onMouseDown={keepFocus} />
          <div
            className="tour-spotlight"
            style={{
              top: anchor.top - spare,
              left: anchor.left - spare,
              width: anchor.width + 2 * spare,
              height: anchor.height + 2 * spare,
            }}
          />
        </>
      ) : (
        <div className="tour-backdrop tour-backdrop-dim" onMouseDown={keepFocus} />
      )}
      <div
        ref={card}
        className="tour-card"
        role="dialog"
        aria-modal="true"
        aria-labelledby="tour-title"
        style={position ? { left: position.left, top: position.top } : { opacity: 0 }}
      >
        <div className="tour-progress" aria-live="polite">
          {index + 1} of {steps.length}
        </div>
        <h2 id="tour-title" className="tour-title">
          {step.title}
        </h2>
        {step.list && (
          <ul className="tour-list">
            {step.list.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
        )}
        {step.body
          .filter((paragraph) => paragraph)
          .map((paragraph) => (
            <p key={paragraph} className="tour-text">
              {paragraph}
            </p>
          ))}
        <div className="tour-actions">
          <button type="button" className="tour-skip" onClick={onClose}>
            {last ? "Close" : "Skip tour"}
          </button>
          <div className="tour-nav">
            {index > 0 && (
              <button type="button" className="btn-done" onClick={() => setIndex(index - 1)}>
                Back
              </button>
            )}
            <button type="button" className="tour-btn" data-primary onClick={next}>
              {index === 0 ? "Show me around" : last ? finishLabel : "Next"}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
