import { Icon } from "./icons";

interface CheckboxProps {
  checked: boolean;
  disabled?: boolean;
  onChange?: () => void;
  label?: string;
  inputClassName?: string;
}

/** An invisible native box over a drawn one, so the keyboard and assistive technology see a real check box. */
export function Checkbox({ checked, disabled, onChange, label, inputClassName }: CheckboxProps) {
  return (
    <span className="checkbox">
      <input
        type="checkbox"
        className={`checkbox-native${inputClassName ? ` ${inputClassName}` : ""}`}
        checked={checked}
        disabled={disabled}
        onChange={onChange}
        aria-label={label}
      />
      <span className={`checkbox-custom${checked ? " checked" : ""}`} aria-hidden="true">
        {checked && <Icon name="check" size={12} />}
      </span>
    </span>
  );
}
