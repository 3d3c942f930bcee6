import { themeChoices, type ThemeChoice } from "../../lib/storage";
import { ChoiceGroup, SettingsCard, SettingsRow } from "./SettingsParts";

const labels: Record<ThemeChoice, string> = { light: "Light", dark: "Dark", system: "System" };
const choices = themeChoices.map((value) => ({ label: labels[value], value }));

export function AppearanceCard({ theme, onChoose }: { theme: ThemeChoice; onChoose: (choice: ThemeChoice) => void }) {
  return (
    <SettingsCard
      title="App Appearance"
      text="Choose your preferred theme for Kelpa or synchronize it with your Windows system preference."
    >
      <SettingsRow title="Theme Selection" description="Select light, dark, or automatic system matching.">
        <ChoiceGroup label="Theme" choices={choices} current={theme} onChoose={onChoose} />
      </SettingsRow>
    </SettingsCard>
  );
}
