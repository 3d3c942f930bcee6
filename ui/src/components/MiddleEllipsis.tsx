// A path or a name on one line that, when it does not fit, loses its middle: the start and the
// end (a path's last part, a name's last letters) stay readable. The whole text stays in the page
// for assistive technology and in the tooltip.
import { ellipsisTail } from "../model/ellipsis";

interface MiddleEllipsisProps {
  text: string;
  className?: string;
  /** Off inside a control whose own tooltip says more. */
  tooltip?: boolean;
}

export function MiddleEllipsis({ text, className = "", tooltip = true }: MiddleEllipsisProps) {
  const tail = ellipsisTail(text);
  return (
    <span className={`middle-ellipsis ${className}`.trim()} title={tooltip ? text : undefined}>
      <span className="middle-ellipsis-head">{text.slice(0, text.length - tail.length)}</span>
      <span className="middle-ellipsis-tail">{tail}</span>
    </span>
  );
}
