// Contrast as the eye meets it, measured in the page. axe leaves text over gradients, blurred
// glass and see-through layers undecided, so this composes every background beneath an element
// from the computed styles of its ancestors, trying each stop of every gradient on the way (the
// two ends of a gradient are its lightest and darkest places here), with the opacity of each
// group applied as the engine paints it. Text needs 4.5:1 (3:1 when large); the marks that show
// a control and its state need 3:1 against what they sit on.

/**
 * Runs in the page; answers one line per fault, empty when the view is sound. With `everything`
 * it answers every measure, passing or not.
 */
export function contrastFaults(everything = false): string[] {
  type RGBA = [number, number, number, number];
  const probe = document.createElement("canvas").getContext("2d", { willReadFrequently: true })!;

  // Any computed colour in sRGB 0-255 with alpha 0-1. The engine serialises most as rgb()/rgba()
  // and mixes as color(srgb ...); anything else goes through a canvas.
  const parse = (css: string): RGBA => {
    let m = css.match(/^rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)$/);
    if (m) return [+m[1], +m[2], +m[3], m[4] === undefined ? 1 : +m[4]];
    m = css.match(/^color\(srgb ([\d.e-]+) ([\d.e-]+) ([\d.e-]+)(?: \/ ([\d.e-]+))?\)$/);
    if (m) return [+m[1] * 255, +m[2] * 255, +m[3] * 255, m[4] === undefined ? 1 : +m[4]];
    probe.clearRect(0, 0, 1, 1);
    probe.fillStyle = css;
    probe.fillRect(0, 0, 1, 1);
    const d = probe.getImageData(0, 0, 1, 1).data;
    return [d[0], d[1], d[2], d[3] / 255];
  };
  const colourTokens = /rgba?\([^)]*\)|color\([^)]*\)/g;

  const over = (top: RGBA, below: RGBA): RGBA => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + below[i] * (1 - a)).concat(1) as RGBA;
  };
  const mix = (below: RGBA, group: RGBA, o: number): RGBA =>
    [0, 1, 2].map((i) => group[i] * o + below[i] * (1 - o)).concat(1) as RGBA;
  const luminance = (c: RGBA) => {
    const [r, g, b] = [0, 1, 2].map((i) => {
      const s = c[i] / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a: RGBA, b: RGBA) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };

  interface Layer {
    fills: RGBA[][]; // each entry one way the layer may look at a point: its colour, then a stop above it
    opacity: number;
    brightness: number;
  }
  const layerOf = (el: Element, pseudo?: string): Layer => {
    const cs = getComputedStyle(el, pseudo);
    const colour = parse(cs.backgroundColor);
    const stops = cs.backgroundImage.includes("gradient") ? (cs.backgroundImage.match(colourTokens) ?? []) : [];
    const fills = stops.length ? stops.map((s) => [colour, parse(s)]) : [[colour]];
    // Fully transparent means shown on hover or focus only (the Keep and Check buttons): judged as shown.
    const bright = cs.filter.match(/brightness\(([\d.]+)\)/);
    return { fills, opacity: +cs.opacity || 1, brightness: bright ? +bright[1] : 1 };
  };
  // From the root down to the element itself.
  const layersUnder = (el: Element): Layer[] => {
    const layers: Layer[] = [];
    for (let e: Element | null = el; e; e = e.parentElement) layers.unshift(layerOf(e));
    return layers;
  };
  // Every way the stack may look at one point: each gradient layer at each of its stops.
  const paint = (layers: Layer[], top?: RGBA): { bg: RGBA; fg: RGBA }[] => {
    let ways: { picks: RGBA[][] }[] = [{ picks: [] }];
    for (const layer of layers) ways = ways.flatMap((w) => layer.fills.map((f) => ({ picks: [...w.picks, f] })));
    return ways.map(({ picks }) => {
      const run = (withTop: boolean) => {
        let pixel: RGBA = [255, 255, 255, 1];
        // An element with opacity or a brightness filter paints its whole subtree as one group.
        const groups: { o: number; b: number; before: RGBA }[] = [];
        layers.forEach((layer, i) => {
          if (layer.opacity < 1 || layer.brightness !== 1)
            groups.push({ o: layer.opacity, b: layer.brightness, before: pixel });
          for (const c of picks[i]) pixel = over(c, pixel);
        });
        if (withTop && top) pixel = over(top, pixel);
        for (const g of groups.reverse()) {
          const lit = [0, 1, 2].map((i) => Math.min(255, pixel[i] * g.b)).concat(1) as RGBA;
          pixel = mix(g.before, lit, g.o);
        }
        return pixel;
      };
      return { bg: run(false), fg: run(true) };
    });
  };
  const worst = (layers: Layer[], top: RGBA) => Math.min(...paint(layers, top).map(({ bg, fg }) => ratio(bg, fg)));

  const shown = (el: Element) => {
    const box = el.getBoundingClientRect();
    return box.width > 1 && box.height > 1 && getComputedStyle(el).visibility === "visible";
  };
  const name = (el: Element) =>
    `${el.tagName.toLowerCase()}${[...el.classList].map((c) => "." + c).join("")} "${el.textContent?.trim().slice(0, 40)}"`;
  // Text of a control that cannot be used now is exempt, as WCAG has it.
  const inactive = (el: Element) => !!el.closest(":disabled, [aria-disabled=true], [inert]");

  const faults: string[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const seen = new Set<Element>();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!el || seen.has(el) || !node.textContent?.trim()) continue;
    seen.add(el);
    if (!shown(el) || inactive(el) || el.closest("script, style, svg")) continue;
    // Emoji draw in their own colours.
    if (/^[\p{Extended_Pictographic}\s]+$/u.test(node.textContent)) continue;
    const cs = getComputedStyle(el);
    const size = parseFloat(cs.fontSize);
    const large = size >= 24 || (size >= 18.66 && +cs.fontWeight >= 700);
    const need = large ? 3 : 4.5;
    const got = worst(layersUnder(el), parse(cs.color));
    if (got < need || everything) faults.push(`text ${got.toFixed(2)} < ${need}: ${name(el)}`);
  }
  // A placeholder is text too, drawn in its own colour.
  for (const el of document.querySelectorAll<HTMLInputElement>("input[placeholder]")) {
    if (!shown(el) || el.value || inactive(el)) continue;
    const got = worst(layersUnder(el), parse(getComputedStyle(el, "::placeholder").color));
    if (got < 4.5 || everything) faults.push(`placeholder ${got.toFixed(2)} < 4.5: ${name(el)} "${el.placeholder}"`);
  }

  // The marks of controls: [what, the mark, its colour, the element it lies on]. A border lies on
  // what is beneath its element; a knob or a dash on the element that draws it.
  const marks: [string, Element, string, Element][] = [];
  const mark = (sel: string, prop: "borderTopColor" | "backgroundColor", pseudo?: string) => {
    for (const el of document.querySelectorAll(sel)) {
      const control = el.closest("label, button, .results-chip-select")?.querySelector("input") ?? el;
      if (!shown(el) || inactive(control) || el.closest(".inert")) continue;
      const under = pseudo ? el : el.parentElement!;
      marks.push([`${sel}${pseudo ?? ""} ${prop}`, el, getComputedStyle(el, pseudo)[prop], under]);
    }
  };
  mark(".checkbox-custom", "borderTopColor");
  mark(".checkbox-partial-mark", "backgroundColor");
  mark(".sidebar-select-state", "borderTopColor");
  mark(".switch .slider", "backgroundColor", "::before");
  mark(".results-chip.active", "borderTopColor");
  mark(".results-search", "borderTopColor");
  mark(".theme-btn.active", "backgroundColor");
  for (const [what, el, colour, under] of marks) {
    const c = parse(colour);
    if (c[3] === 0) continue;
    const got = worst(layersUnder(under), c);
    if (got < 3 || everything) faults.push(`mark ${got.toFixed(2)} < 3: ${what} ${name(el)}`);
  }
  // The focus ring is drawn in the accent around whatever has the focus.
  const ring = parse(getComputedStyle(document.documentElement).getPropertyValue("--accent").trim());
  for (const el of document.querySelectorAll(".main-panel, .sidebar, .clean-confirm-modal, .tour-card")) {
    if (!shown(el)) continue;
    const got = worst(layersUnder(el), ring);
    if (got < 3 || everything) faults.push(`focus ring ${got.toFixed(2)} < 3 on ${name(el).slice(0, 40)}`);
  }
  return [...new Set(faults)];
}
