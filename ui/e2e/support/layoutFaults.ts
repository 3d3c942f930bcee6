// What "nothing squeezed, wrapped or cut" means, measured in the page: the texts that must stay on
// one line, the texts that must be shown whole, and the pill buttons that must stay pills.

/** Runs in the page; answers one line per fault, empty when the view is sound. */
export function layoutFaults(): string[] {
  const oneLine = [
    ".panel-title h1",
    ".panel-title p",
    ".nav-item-label",
    ".nav-item-size",
    // Navigation items and dashboard cards lay out several lines of their own.
    "button:not(.nav-item):not(.card-widget)",
    ".header-storage-labels span",
    ".widget-title",
    ".list-item-title",
    ".row-type-chip",
    ".confidence-badge",
    ".results-chip-label",
    ".selected-size-label",
    ".selected-size-value",
    ".selected-scope-note",
    ".category-detail-count",
    ".scanning-headline",
    ".cleaning-headline",
    ".success-title",
    ".settings-card-title",
    ".settings-row-title",
    ".settings-badge-always",
    ".explorer-label",
    ".explorer-size",
    ".explorer-footer-summary",
    ".explorer-working-title",
  ];
  const whole = [".panel-title h1", ".panel-title p", ".nav-item-label", ".list-item-title", ".widget-title"];
  const pills = [".btn-done", ".btn-clean", ".btn-scan-main", ".monitor-intro-enable"];

  const shown = (el: Element) => {
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== "hidden";
  };
  const name = (el: Element) =>
    `${el.tagName.toLowerCase()}.${[...el.classList].join(".")} "${el.textContent?.trim()}"`;
  // Lines are told apart by where their text boxes start; boxes of one line differ by a few pixels
  // at most (a smaller font sits lower on the baseline).
  const lineCount = (el: Element) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const tops = [...range.getClientRects()].filter((r) => r.width > 0).map((r) => r.top);
    return tops.filter((top, i) => tops.slice(0, i).every((other) => Math.abs(other - top) > 6)).length;
  };

  const faults: string[] = [];
  for (const el of document.querySelectorAll(oneLine.join(","))) {
    if (shown(el) && el.textContent?.trim() && lineCount(el) > 1) faults.push(`wraps: ${name(el)}`);
  }
  for (const el of document.querySelectorAll<HTMLElement>(whole.join(","))) {
    if (shown(el) && el.scrollWidth > el.clientWidth + 1) faults.push(`cut: ${name(el)}`);
  }
  for (const el of document.querySelectorAll(pills.join(","))) {
    const box = el.getBoundingClientRect();
    if (shown(el) && box.width < box.height * 1.8) faults.push(`squeezed: ${name(el)} ${box.width}x${box.height}`);
  }
  return faults;
}
