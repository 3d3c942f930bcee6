// Which parts of a one-line text stay when it must be shortened in its middle: a path keeps its
// drive and first folder and its last part; a long last part keeps its own last letters.

const nameTailLength = 12;
/** A middle this short saves nothing when cut: it stays with the head. */
const shortestMiddle = 3;

export interface EllipsisParts {
  /** The drive and the first folder, given up last. */
  head: string;
  /** The folders between, given up first. */
  middle: string;
  /** The last part's beginning, with its separator, given up next. */
  nameStart: string;
  /** The last part's end: never given up. */
  nameEnd: string;
}

/** A root (a drive, a share, a leading separator) when there is one, then the first name and its separator. */
const headPattern = /^(?:\\\\\?\\)?(?:[A-Za-z]:[\\/]|\\\\[^\\/]+[\\/][^\\/]+[\\/]|[\\/])?[^\\/]*[\\/]?/;

/**
 * "C:\Users\ana\Downloads\Ubuntu-22.04-desktop-amd64.iso"
 *   => "C:\Users\" + "ana\Downloads" + "\Ubuntu-22.04-deskt" + "op-amd64.iso";
 * "D:\code\app\dist" => "D:\code\app" + "" + "" + "\dist";
 * "team-intro - Copy.mov" => "" + "" + "team-intro " + "- Copy.mov";
 * "docker://builder" => "docker://" + "" + "" + "builder".
 */
export function ellipsisParts(text: string): EllipsisParts {
  const scheme = /^[a-z][a-z-]*:\/\//i.exec(text)?.[0] ?? "";
  const rest = text.slice(scheme.length);
  const cut = Math.max(rest.lastIndexOf("\\"), rest.lastIndexOf("/"));
  const hasName = cut > 0 && cut < rest.length - 1;
  const headEnd = hasName ? Math.min(headPattern.exec(rest)![0].length, cut) : 0;
  let head = scheme + rest.slice(0, headEnd);
  let middle = hasName ? rest.slice(headEnd, cut) : "";
  if (middle.length <= shortestMiddle) [head, middle] = [head + middle, ""];
  const name = hasName ? rest.slice(cut) : rest;
  const letters = hasName ? name.length - 1 : name.length;
  const endLength = letters <= nameTailLength ? name.length : Math.min(nameTailLength, Math.floor(letters / 2));
  return { head, middle, nameStart: name.slice(0, name.length - endLength), nameEnd: name.slice(-endLength) };
}
