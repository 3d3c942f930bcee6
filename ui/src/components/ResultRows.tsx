// The three kinds of result row: a scan item with its sub-items, a large or old file, a restore point.
import { useId, useState } from "react";
import { parentFolder } from "../model/explorer";
import { isKept, isRowKept } from "../model/keepList";
import type { RowKeep } from "../model/rowKeep";
import { subItemLabel, type RowFunctions } from "../model/resultsList";
import type { SubItem } from "../model/records";
import type { ResultRow } from "../model/selection";
import { Checkbox } from "./Checkbox";
import { CodeText } from "./CodeText";
import { KeptTag } from "./KeptTag";
import { MiddleEllipsis } from "./MiddleEllipsis";
import type { IconName } from "../model/iconName";
import { Icon } from "./icons";
import { SizeCheckButton } from "./SizeCheckButton";

export interface RowProps<R extends ResultRow = ResultRow> {
  row: R;
  selectedPaths: ReadonlySet<string>;
  onTogglePath: (path: string) => void;
  onToggleRows: (paths: string[], on: boolean) => void;
  /** Keeps what a row offers; `name` is the row's, for the feedback. */
  onKeep: (keep: RowKeep, name: string) => void;
  keepList: readonly string[];
  fns: RowFunctions;
}

export function RowCheckbox({
  ticked,
  onChange,
  label,
  partTicked = false,
  disabled = false,
  describedBy,
}: {
  ticked: boolean;
  onChange: () => void;
  label: string;
  partTicked?: boolean;
  disabled?: boolean;
  describedBy?: string;
}) {
  return (
    <Checkbox
      checked={ticked}
      partial={partTicked}
      onChange={onChange}
      label={label}
      describedBy={describedBy}
      disabled={disabled}
      asLabel
    />
  );
}

export function RowIcon({ drawing }: { drawing: IconName }) {
  return (
    <span className="list-item-icon">
      <Icon name={drawing} size={16} />
    </span>
  );
}

export function RowTypeChip({ label }: { label: string }) {
  return <span className="row-type-chip">{label}</span>;
}

function SubRow({
  sub,
  owner,
  selected,
  kept,
  onToggle,
  fns,
}: {
  sub: SubItem;
  owner: string;
  selected: boolean;
  kept: boolean;
  onToggle: () => void;
  fns: RowFunctions;
}) {
  const badgeClass = sub.confidence === "confirmed" || sub.confidence === "review" ? sub.confidence : "location";
  return (
    <div className={`sub-item-row${kept ? " kept" : ""}`}>
      <div className="sub-item-left">
        <RowCheckbox ticked={selected && !kept} onChange={onToggle} label={subItemLabel(sub, owner)} disabled={kept} />
        <MiddleEllipsis className="sub-item-name" text={sub.name} />
        {sub.confidence && <span className={`confidence-badge ${badgeClass}`}>{sub.confidence}</span>}
      </div>
      <span className="sub-item-size">{fns.formatBytes(sub.size)}</span>
    </div>
  );
}

export function CategoryRow({
  row,
  selectedPaths,
  onTogglePath,
  onToggleRows,
  onKeep,
  keepList,
  fns,
}: RowProps<Extract<ResultRow, { kind: "category" }>>) {
  const { item } = row;
  const pathId = useId();
  const [keptHere, setKeptHere] = useState(false);
  const kept = isRowKept(keepList, row);
  const open = row.paths.filter((p) => !isKept(keepList, p));
  const picked = open.filter((p) => selectedPaths.has(p)).length;
  const allTicked = open.length > 0 && picked === open.length;
  const partTicked = picked > 0 && !allTicked;
  const reportOnly = item.reclaim === "reportOnly";
  const badge = fns.reclaimLabels[item.reclaim];
  return (
    <div className={`list-item-group${kept ? " kept" : ""}`}>
      <div className="list-item-card">
        <div className="list-item-left">
          {!reportOnly && (
            <RowCheckbox
              ticked={allTicked}
              partTicked={partTicked}
              label={row.name}
              describedBy={pathId}
              disabled={kept}
              onChange={() => open.length > 0 && onToggleRows(open, !allTicked)}
            />
          )}
          <RowIcon drawing="folder" />
          <div className="list-item-info">
            <div className="list-item-name">
              <span className="list-item-title">{row.name}</span>
              <RowTypeChip label={row.group.label} />
              {badge && (
                <span className={`confidence-badge reclaim-${item.reclaim}`} title={badge.hint}>
                  {badge.badge}
                </span>
              )}
            </div>
            <MiddleEllipsis className="list-item-path" text={item.path} id={pathId} />
            {item.explanation && (
              <div className="list-item-explanation">
                <CodeText text={item.explanation} />
              </div>
            )}
            {row.sharedNotes.map((note) => (
              <div key={note} className="list-item-explanation list-item-shared">
                {note}
              </div>
            ))}
          </div>
        </div>
        <div className="list-item-right">
          <SizeCheckButton path={item.path} name={row.name} isFile={false} fns={fns} />
          {!reportOnly &&
            (kept ? (
              <RowKeptTag focus={keptHere} listedOnly={!row.keep.wholeFolder} />
            ) : (
              <button
                type="button"
                className="keep-path-btn"
                title="Never touch this — excluded from all future scans"
                aria-label={`Always keep ${row.name}`}
                onClick={(event) => {
                  event.stopPropagation();
                  setKeptHere(true);
                  onKeep(row.keep, row.name);
                }}
              >
                Keep
              </button>
            ))}
          <span className="list-item-size">{fns.formatBytes(item.size)}</span>
        </div>
      </div>
      {item.subItems.length > 0 && (
        <div className="sub-items-container">
          {item.subItems.map((sub, index) => (
            <SubRow
              key={`${index}:${sub.path}`}
              sub={sub}
              owner={row.name}
              selected={selectedPaths.has(sub.path)}
              kept={isKept(keepList, sub.path)}
              onToggle={() => onTogglePath(sub.path)}
              fns={fns}
            />
          ))}
        </div>
      )}
    </div>
  );
}

/**
 * The tag where a kept row's Keep would be: a file row has none, a folder row's turns into it. A
 * row that keeps only what it lists says so, as what turns up beside it may still be offered.
 */
function RowKeptTag({ focus = false, listedOnly = false }: { focus?: boolean; listedOnly?: boolean }) {
  const title = listedOnly
    ? "The items listed here are on your Keep List: Kelpa never offers or removes them"
    : "On your Keep List: Kelpa never offers or removes it";
  return <KeptTag focus={focus} className="kept-tag" title={title} />;
}

export function FileRow({
  row,
  selectedPaths,
  onTogglePath,
  keepList,
  fns,
}: RowProps<Extract<ResultRow, { kind: "file" }>>) {
  const { item } = row;
  const pathId = useId();
  // Kept in another view (Explore Disk) as well as here: the row shows it at once.
  const kept = isKept(keepList, item.path);
  const age = fns.formatAge(Math.max(item.atime ?? 0, item.mtime ?? 0));
  return (
    <div className={`list-item-card${kept ? " kept" : ""}`}>
      <div className="list-item-left">
        <RowCheckbox
          ticked={selectedPaths.has(item.path) && !kept}
          onChange={() => onTogglePath(item.path)}
          label={item.name}
          describedBy={pathId}
          disabled={kept}
        />
        <RowIcon drawing="page" />
        <div className="list-item-info">
          <div className="list-item-name">
            <MiddleEllipsis className="list-item-title" text={item.name} tooltip={false} />
            <RowTypeChip label={row.group.label} />
          </div>
          {/* The name stands on the line above, so this line gives its room to the folder; the box is
              described by the whole path. */}
          <span aria-hidden="true">
            <MiddleEllipsis className="list-item-path" text={parentFolder(item.path)} tooltip={item.path} />
          </span>
          <span id={pathId} className="visually-hidden">
            {item.path}
          </span>
        </div>
      </div>
      <div className="list-item-right">
        <SizeCheckButton path={item.path} name={item.name} isFile fns={fns} />
        {kept && <RowKeptTag />}
        {/* The age goes under the size: beside it, it would take the room the name needs. */}
        <span className="list-item-figures">
          <span className="list-item-size">{fns.formatBytes(item.size)}</span>
          {age && <span className="list-item-age">{age}</span>}
        </span>
      </div>
    </div>
  );
}

export function SnapshotRow({ row, selectedPaths, onTogglePath }: RowProps<Extract<ResultRow, { kind: "snapshot" }>>) {
  const key = row.paths[0];
  return (
    <div className="list-item-card">
      <div className="list-item-left">
        <RowCheckbox ticked={selectedPaths.has(key)} onChange={() => onTogglePath(key)} label={row.item.name} />
        <RowIcon drawing="clock" />
        <div className="list-item-info">
          <div className="list-item-name">
            <span className="list-item-title">{row.item.name}</span>
            <RowTypeChip label={row.group.label} />
          </div>
          <div className="list-item-path">Volume Shadow Copy</div>
        </div>
      </div>
      <div className="list-item-right">
        <span className="list-item-size dimmed">size unknown</span>
      </div>
    </div>
  );
}

export function ResultRowView(props: RowProps) {
  const { row } = props;
  if (row.kind === "file") return <FileRow {...props} row={row} />;
  if (row.kind === "snapshot") return <SnapshotRow {...props} row={row} />;
  return <CategoryRow {...props} row={row} />;
}
