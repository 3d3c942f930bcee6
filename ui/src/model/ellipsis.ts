// Which end of a text stays whole when a one-line text must be shortened in its middle.

const nameTailLength = 12;

/**
 * A path's last part with its separator, else a name's last letters:
 * "C:\Users\ana\AppData\Local\Temp" => "\Temp"; "docker://builder" => "builder";
 * "screen-recording-2025-03-14.mkv" => "-03-14.mkv"; "npm" => "npm".
 */
export function ellipsisTail(text: string): string {
  const cut = Math.max(text.lastIndexOf("\\"), text.lastIndexOf("/"));
  if (cut > 0 && cut < text.length - 1) return text.slice(text[cut - 1] === "/" ? cut + 1 : cut);
  return text.length <= nameTailLength ? text : text.slice(-Math.min(nameTailLength, Math.floor(text.length / 2)));
}
