// Mail to support, plain or as a problem report with the version and the last error filled in.
import { problemMailLink, supportMailLink } from "../../model/settingsTexts";
import { SettingsCard, SettingsRow } from "./SettingsParts";

interface SupportCardProps {
  version: string;
  lastError: string;
  cleans: number;
  onOpenLink: (url: string) => void;
}

export function SupportCard({ version, lastError, cleans, onOpenLink }: SupportCardProps) {
  return (
    <SettingsCard title="Support">
      <SettingsRow title="Contact Support" description="Questions, bugs, or feedback? Email us and we'll help.">
        <button type="button" className="btn-done" onClick={() => onOpenLink(supportMailLink(version))}>
          Email Support
        </button>
      </SettingsRow>
      <SettingsRow
        title="Report a problem"
        description="Opens an email with your version, system and the last error filled in, so we can fix it. Nothing is sent automatically."
      >
        <button
          type="button"
          className="btn-done"
          onClick={() => onOpenLink(problemMailLink(version, lastError, cleans))}
        >
          Report a problem
        </button>
      </SettingsRow>
    </SettingsCard>
  );
}
