// A path or a name on one line that, when it does not fit, loses its middle: a path's drive, first
// folder and last part stay readable, and a long last part keeps its end. The whole text stays in
// the page for assistive technology and in the tooltip, and shows whole, wrapped, while the
// keyboard's focus is in its row.
import { ellipsisParts } from "../model/ellipsis";

interface MiddleEllipsisProps {
  text: string;
  className?: string;
  /** Off inside a control whose own tooltip says more; a text of its own where the line shows part of it. */
  tooltip?: boolean | string;
  /** For a control that is described by the whole text. */
  id?: string;
}

export function MiddleEllipsis({ text, className = "", tooltip = true, id }: MiddleEllipsisProps) {
  const { head, middle, nameStart, nameEnd } = ellipsisParts(text);
  return (
    <span
      id={id}
      className={`middle-ellipsis ${className}`.trim()}
      title={tooltip === true ? text : tooltip || undefined}
    >
      {head && <span className="middle-ellipsis-head">{head}</span>}
      {middle && <span className="middle-ellipsis-middle">{middle}</span>}
      {nameStart && <span className="middle-ellipsis-name">{nameStart}</span>}
      <span className="middle-ellipsis-end">{nameEnd}</span>
    </span>
  );
}
