// The Settings view: one card per concern, in a fixed order. Each card is its own component and
// takes only what it shows, so a card joins the column with one line here.
import type { CleanHistoryEntry, ScanSettings, ThemeChoice } from "../../lib/storage";
import { unsavedLine } from "../../model/unsavedSettings";
import type { BackgroundStatus } from "../../state/useBackgroundStatus";
import type { Updates } from "../../state/useUpdates";
import { AppearanceCard } from "./AppearanceCard";
import { AutoCleanCard } from "./AutoCleanCard";
import { BackgroundCard } from "./BackgroundCard";
import { GettingStartedCard } from "./GettingStartedCard";
import { HistoryCard } from "./HistoryCard";
import { SafetyCard, type SafetySwitch } from "./SafetyCard";
import { SoftwareUpdatesCard } from "./SoftwareUpdatesCard";
import { SupportCard } from "./SupportCard";

export interface SettingsViewProps {
  theme: ThemeChoice;
  onTheme: (choice: ThemeChoice) => void;
  settings: ScanSettings;
  onSafetySwitch: (field: SafetySwitch, on: boolean) => void;
  onUnkeep: (path: string) => void;
  background: BackgroundStatus;
  history: CleanHistoryEntry[];
  historyUnreadable: boolean;
  onCopyHistory: (text: string) => void;
  version: string;
  lastError: string;
  onOpenLink: (url: string) => void;
  /** Absent until the tour can be replayed: the Getting Started card is then not shown. */
  onStartTour?: () => void;
  updates: Updates;
}

export function SettingsView(props: SettingsViewProps) {
  const { background } = props;
  const config = background.monitorSettings;
  return (
    <div className="settings-container">
      {props.onStartTour && <GettingStartedCard onStartTour={props.onStartTour} />}
      <AppearanceCard theme={props.theme} onChoose={props.onTheme} />
      <SafetyCard
        settings={props.settings}
        onSwitch={props.onSafetySwitch}
        onUnkeep={props.onUnkeep}
        unplacedKeepPaths={config?.unplacedKeepPaths}
      />
      {background.unsavedError && (
        <p className="settings-load-error" role="status">
          {unsavedLine(background.unsavedError)}
        </p>
      )}
      {background.available && <BackgroundCard background={background} />}
      {config && <AutoCleanCard config={config} background={background} />}
      {background.monitorReadError && (
        <p className="settings-load-error" role="status">
          Automatic cleanup settings could not be read: {background.monitorReadError}
        </p>
      )}
      <HistoryCard history={props.history} unreadable={props.historyUnreadable} onCopy={props.onCopyHistory} />
      <SoftwareUpdatesCard version={props.version} updates={props.updates} />
      <SupportCard
        version={props.version}
        lastError={props.lastError}
        cleans={props.history.length}
        onOpenLink={props.onOpenLink}
      />
    </div>
  );
}
