import { useEffect, useRef } from "react";
import { Icon } from "./icons";

interface CheckboxProps {
  checked: boolean;
  disabled?: boolean;
  onChange?: () => void;
  label?: string;
  /** The id of what says more about the box, such as the whole path of its row. */
  describedBy?: string;
  inputClassName?: string;
  /** Some but not all of what the box stands for is ticked. */
  partial?: boolean;
  /** A box that is not already inside a label brings its own, so a click on the drawing ticks it. */
  asLabel?: boolean;
}

/** An invisible native box over a drawn one, so the keyboard and assistive technology see a real check box. */
export function Checkbox({
  checked,
  disabled,
  onChange,
  label,
  describedBy,
  inputClassName,
  partial = false,
  asLabel = false,
}: CheckboxProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (input.current) input.current.indeterminate = partial;
  }, [partial]);
  const Wrapper = asLabel ? "label" : "span";
  const drawn = checked ? " checked" : partial ? " partial" : "";
  return (
    <Wrapper className="checkbox">
      <input
        ref={input}
        type="checkbox"
        className={`checkbox-native${inputClassName ? ` ${inputClassName}` : ""}`}
        checked={checked}
        disabled={disabled}
        onChange={onChange}
        aria-label={label}
        aria-describedby={describedBy}
      />
      <span className={`checkbox-custom${drawn}`} aria-hidden="true">
        {checked && <Icon name="check" size={12} />}
        {!checked && partial && <span className="checkbox-partial-mark" />}
      </span>
    </Wrapper>
  );
}
