// The pieces every Settings card is made of: the card, a row with its label block, a switch drawn
// as a slider, and a group of buttons of which one is pressed.
import type { ReactNode } from "react";

export function SettingsCard({ title, text, children }: { title: string; text?: ReactNode; children?: ReactNode }) {
  return (
    <section className="settings-card" aria-label={title}>
      <h2 className="settings-card-title">{title}</h2>
      {text && <p className="settings-card-text">{text}</p>}
      {children}
    </section>
  );
}

interface SettingsRowProps {
  title: ReactNode;
  description?: ReactNode;
  children: ReactNode;
  /** Announces changes of the description politely. */
  liveDescription?: boolean;
}

export function SettingsRow({ title, description, children, liveDescription }: SettingsRowProps) {
  return (
    <div className="settings-row">
      <div className="settings-row-label">
        <span className="settings-row-title">{title}</span>
        {description !== undefined && (
          <span className="settings-row-desc" aria-live={liveDescription ? "polite" : undefined}>
            {description}
          </span>
        )}
      </div>
      {children}
    </div>
  );
}

export function Switch({
  checked,
  label,
  onChange,
}: {
  checked: boolean;
  label: string;
  onChange: (on: boolean) => void;
}) {
  return (
    <label className="switch">
      <input type="checkbox" role="switch" checked={checked} aria-label={label} onChange={() => onChange(!checked)} />
      <span className="slider" />
    </label>
  );
}

interface SwitchRowProps {
  title: string;
  description: ReactNode;
  checked: boolean;
  onChange: (on: boolean) => void;
}

/** A row whose control is one switch, named like the row. */
export function SwitchRow({ title, description, checked, onChange }: SwitchRowProps) {
  return (
    <SettingsRow title={title} description={description}>
      <Switch label={title} checked={checked} onChange={onChange} />
    </SettingsRow>
  );
}

interface ChoiceGroupProps<T> {
  label: string;
  choices: readonly { label: string; value: T }[];
  current: T;
  onChoose: (value: T) => void;
}

export function ChoiceGroup<T>({ label, choices, current, onChoose }: ChoiceGroupProps<T>) {
  return (
    <div className="theme-selector-group" role="group" aria-label={label}>
      {choices.map((choice) => (
        <button
          key={choice.label}
          type="button"
          className={`theme-btn${choice.value === current ? " active" : ""}`}
          aria-pressed={choice.value === current}
          onClick={() => onChoose(choice.value)}
        >
          {choice.label}
        </button>
      ))}
    </div>
  );
}
