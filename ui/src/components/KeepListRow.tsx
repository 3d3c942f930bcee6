// The Keep List as the safety settings show it: every kept path with a way to stop keeping it.

interface KeepListRowProps {
  keepPaths: string[];
  onRemove: (path: string) => void;
}

export function KeepListRow({ keepPaths, onRemove }: KeepListRowProps) {
  return (
    <div className="settings-row settings-row-stacked">
      <div className="settings-row-label">
        <span className="settings-row-title">Keep List</span>
        <span className="settings-row-desc">
          Paths Kelpa will never scan or remove, whatever any detector concludes. Add entries with the <b>Keep</b>{" "}
          button on any scan result.
        </span>
      </div>
      {keepPaths.length === 0 ? (
        <div className="keep-list-empty">
          Nothing kept yet. Press <b>Keep</b> on any result, or on a folder in Explore Disk, and Kelpa will leave it
          alone in every future scan.
        </div>
      ) : (
        <ul className="keep-list">
          {keepPaths.map((path) => (
            <li key={path} className="keep-list-item">
              <span className="keep-list-path" title={path}>
                {path}
              </span>
              <button
                type="button"
                className="keep-list-remove"
                aria-label={`Stop keeping ${path}`}
                onClick={() => onRemove(path)}
              >
                Remove
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
