// The findings of one goal as one list: filter chips, search, Select All, the rows and short notes.
// A long list draws only the rows near the visible part of its scroll area.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import type { GroupKey } from "../model/groups";
import { listNotes, selectAllPaths, visibleRows, type RowFunctions } from "../model/resultsList";
import type { FilterChip, ResultRow } from "../model/selection";
import { itemCountText } from "../model/groups";
import { isKept } from "../model/keepList";
import type { RowKeep } from "../model/rowKeep";
import { ResultRowView } from "./ResultRows";

export interface ResultsListProps {
  rows: ResultRow[];
  chips: FilterChip[];
  activeFilters: ReadonlySet<GroupKey>;
  query: string;
  onQuery: (text: string) => void;
  onToggleFilter: (key: GroupKey) => void;
  onSelectGroup: (key: GroupKey) => void;
  selectedPaths: ReadonlySet<string>;
  onTogglePath: (path: string) => void;
  onToggleRows: (paths: string[], on: boolean) => void;
  onKeep: (keep: RowKeep, name: string) => void;
  keepList: readonly string[];
  rowFunctions: RowFunctions;
  emptyAction: ReactNode;
}

function Chip({
  chip,
  active,
  onToggleFilter,
  onSelectGroup,
}: {
  chip: FilterChip;
  active: boolean;
  onToggleFilter: () => void;
  onSelectGroup: () => void;
}) {
  const mark = <span className={`sidebar-select-state ${chip.selectState}`} aria-hidden="true" />;
  const selectName = `${chip.selectState === "all" ? "Deselect" : "Select"} all ${chip.label}`;
  return (
    <div
      className={`results-chip${active ? " active" : ""}`}
      onContextMenu={(event) => {
        if (!chip.canSelectAll) return;
        event.preventDefault();
        onSelectGroup();
      }}
    >
      {chip.canSelectAll ? (
        <button
          type="button"
          className="results-chip-select"
          title={`Select all ${chip.label}`}
          aria-label={selectName}
          onClick={onSelectGroup}
        >
          {mark}
        </button>
      ) : (
        <span className="results-chip-select inert">{mark}</span>
      )}
      <button type="button" className="results-chip-label" aria-pressed={active} onClick={onToggleFilter}>
        <span className={`results-sidebar-dot ${chip.dot}`} />
        {chip.label} · <span className="tabular">{chip.amount}</span>
      </button>
    </div>
  );
}

/** Lists longer than this draw only what is near the visible part. */
const windowingFrom = 60;
const overscanPx = 600;
const rowGapPx = 8;

function estimatedHeight(row: ResultRow): number {
  if (row.kind !== "category") return 66 + rowGapPx;
  return (
    70 +
    (row.item.explanation ? 20 : 0) +
    row.sharedNotes.length * 20 +
    (row.item.subItems.length ? 8 + row.item.subItems.length * 34 : 0) +
    rowGapPx
  );
}

/** Positions change when a clean trims the results; a row keeps its measure by what it shows. */
function rowKey(row: ResultRow): string {
  return `${row.kind}\u0000${row.path}\u0000${row.name}`;
}

/** How far below the top of the scroll area's content the element starts. */
function offsetWithin(scroller: HTMLElement, element: HTMLElement): number {
  return element.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
}

/** The slice of rows to draw and the space to leave above and below it. */
function useRowWindow(
  rows: ResultRow[],
  scroller: React.RefObject<HTMLDivElement | null>,
  list: React.RefObject<HTMLDivElement | null>,
) {
  const [heights, setHeights] = useState<ReadonlyMap<string, number>>(() => new Map());
  // `top` counts from the first row: the chips and the toolbar scroll away above the rows.
  const [view, setView] = useState({ top: 0, height: 0 });
  const windowed = rows.length > windowingFrom;

  useLayoutEffect(() => {
    const el = scroller.current;
    const start = list.current;
    if (!el || !start || !windowed) return;
    const read = () => setView({ top: el.scrollTop - offsetWithin(el, start), height: el.clientHeight });
    read();
    el.addEventListener("scroll", read, { passive: true });
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(read);
    resize?.observe(el);
    return () => {
      el.removeEventListener("scroll", read);
      resize?.disconnect();
    };
  }, [scroller, list, windowed]);

  useLayoutEffect(() => {
    const el = list.current;
    if (!el || !windowed) return;
    let measured: Map<string, number> | null = null;
    for (const node of el.querySelectorAll<HTMLElement>("[data-row-key]")) {
      const key = node.dataset.rowKey!;
      const height = node.offsetHeight;
      if (height > 0 && heights.get(key) !== height) (measured ??= new Map(heights)).set(key, height);
    }
    // Rows drawn for the first time replace their estimate with what they really measure, before
    // the frame is painted; reading the laid-out page is what a layout effect is for.
    if (measured) setHeights(measured);
  }, [list, rows, view, windowed, heights]);

  if (!windowed) return { shown: rows, before: 0, after: 0 };
  const sizes = rows.map((row) => heights.get(rowKey(row)) ?? estimatedHeight(row));
  let first = 0;
  let offset = 0;
  while (first < rows.length - 1 && offset + sizes[first] < view.top - overscanPx) offset += sizes[first++];
  const before = offset;
  let last = first;
  while (last < rows.length && offset < view.top + view.height + overscanPx) offset += sizes[last++];
  let after = 0;
  for (let i = last; i < rows.length; i++) after += sizes[i];
  return { shown: rows.slice(first, last), before, after };
}

export function ResultsList(props: ResultsListProps) {
  const { rows, chips, activeFilters, query, selectedPaths } = props;
  const scroller = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const toolbar = useRef<HTMLDivElement>(null);
  // The toolbar gets its backdrop only once rows pass beneath it.
  const [stuck, setStuck] = useState(false);
  const visible = visibleRows(rows, chips, activeFilters, query);
  const { shown, before, after } = useRowWindow(visible, scroller, list);

  if (rows.length === 0) {
    return (
      <div className="category-empty-state">
        <div className="category-empty-title">Nothing to clean here</div>
        {props.emptyAction}
      </div>
    );
  }

  const selectAll = selectAllPaths(visible).filter((path) => !isKept(props.keepList, path));
  const allSelected = selectAll.length > 0 && selectAll.every((p) => selectedPaths.has(p));
  // Chips, toolbar and rows scroll as one, so the rows get the height the chips would hold; the
  // toolbar stays in sight at the top.
  return (
    <div
      className="item-list-container scroll-area"
      ref={scroller}
      onScroll={(event) => {
        const bar = toolbar.current;
        const area = event.currentTarget;
        setStuck(
          area.scrollTop > 0 && !!bar && bar.getBoundingClientRect().top <= area.getBoundingClientRect().top + 1,
        );
      }}
    >
      <div className="results-filters" role="group" aria-label="Filter by type">
        {chips.map((chip) => (
          <Chip
            key={chip.key}
            chip={chip}
            active={activeFilters.has(chip.key)}
            onToggleFilter={() => props.onToggleFilter(chip.key)}
            onSelectGroup={() => props.onSelectGroup(chip.key)}
          />
        ))}
      </div>
      <div className={`results-toolbar${stuck ? " stuck" : ""}`} ref={toolbar}>
        <input
          type="search"
          className="results-search"
          placeholder="Filter by name or path"
          aria-label="Filter by name or path"
          value={query}
          onChange={(event) => props.onQuery(event.target.value)}
        />
        <span className="category-detail-count">{itemCountText(visible.length)}</span>
        {selectAll.length > 0 && (
          <button type="button" className="btn-done small" onClick={() => props.onToggleRows(selectAll, !allSelected)}>
            {allSelected ? "Deselect All" : "Select All"}
          </button>
        )}
      </div>
      <div className="result-rows" ref={list} role="list">
        {before > 0 && <div style={{ height: before }} aria-hidden="true" />}
        {shown.map((row) => (
          <div key={row.id} className="result-row" role="listitem" data-row-id={row.id} data-row-key={rowKey(row)}>
            <ResultRowView
              row={row}
              selectedPaths={selectedPaths}
              onTogglePath={props.onTogglePath}
              onToggleRows={props.onToggleRows}
              onKeep={props.onKeep}
              keepList={props.keepList}
              fns={props.rowFunctions}
            />
          </div>
        ))}
        {after > 0 && <div style={{ height: after }} aria-hidden="true" />}
      </div>
      {listNotes(visible).map((note) => (
        <p key={note} className="results-note">
          {note}
        </p>
      ))}
    </div>
  );
}
