import { useState } from "react";
import { formatBytes } from "../lib/format";
import { goals, type GoalKey } from "../model/groups";
import type { View } from "../state/views";
import { Icon } from "./icons";

interface SidebarProps {
  view: View;
  goal: GoalKey;
  goalSizes: Record<GoalKey, number> | null;
  /** Set while a dialog is open: nothing here can be clicked or reached with Tab. */
  inert: boolean;
  onView: (view: View) => void;
  onGoal: (goal: GoalKey) => void;
  /** Absent where the host offers no explorer. */
  onExplorer?: () => void;
}

/**
 * Tooltips that fall silent once their item is pressed, until the pointer leaves it: the view the
 * press opened lies under the pointer, and a tooltip left standing would cover its first rows.
 */
function useQuietOnPress() {
  const [pressed, setPressed] = useState<string | null>(null);
  return (key: string, text: string) => ({
    title: pressed === key ? undefined : text,
    onPointerDown: () => setPressed(key),
    onPointerLeave: () => setPressed((was) => (was === key ? null : was)),
  });
}

export function Sidebar({ view, goal, goalSizes, inert, onView, onGoal, onExplorer }: SidebarProps) {
  const navClass = (active: boolean) => `nav-item${active ? " active" : ""}`;
  const tooltip = useQuietOnPress();
  return (
    <aside className="sidebar" inert={inert}>
      <div className="brand">
        <span className="brand-icon">
          <Icon name="leaf" size={18} />
        </span>
        <span className="brand-name">Kelpa</span>
      </div>
      <nav className="nav-group" aria-label="Main">
        <button type="button" className={navClass(view === "dashboard")} onClick={() => onView("dashboard")}>
          <span className="nav-item-icon">
            <Icon name="dashboard" />
          </span>
          <span className="nav-item-label">Dashboard</span>
        </button>
        <div className="nav-group-label">Goals</div>
        {goals.map((g) => {
          const size = goalSizes?.[g.key] ?? 0;
          return (
            <button
              type="button"
              key={g.key}
              className={navClass(view === "results" && goal === g.key)}
              {...tooltip(g.key, g.description)}
              data-tour={`goal-${g.key}`}
              onClick={() => onGoal(g.key)}
            >
              <span className="nav-item-icon">
                <Icon name={g.icon} />
              </span>
              {/* The size goes under the label: beside it, the sidebar's width would wrap the label. */}
              <span className="nav-item-text">
                <span className="nav-item-label">{g.label}</span>
                {size > 0 && <span className="nav-item-size">{formatBytes(size)}</span>}
              </span>
            </button>
          );
        })}
        <div className="nav-group-label">Tools</div>
        {onExplorer && (
          <button
            type="button"
            className={navClass(view === "explorer")}
            {...tooltip("explorer", "Browse folders by size to find space the scanners don't know to look for")}
            data-tour="explorer"
            onClick={onExplorer}
          >
            <span className="nav-item-icon">
              <Icon name="compass" />
            </span>
            <span className="nav-item-label">Explore Disk</span>
          </button>
        )}
        <button
          type="button"
          className={navClass(view === "settings")}
          data-tour="settings"
          onClick={() => onView("settings")}
        >
          <span className="nav-item-icon">
            <Icon name="gear" />
          </span>
          <span className="nav-item-label">Settings</span>
        </button>
      </nav>
    </aside>
  );
}
