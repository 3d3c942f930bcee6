#!/usr/bin/env bash
# Lists the C++ files of src/, tests/ and bench/ whose layout differs from .clang-format, with how
# many of their lines a reformat would change. Debian 12's clang-format 14 is the reference (other
# versions lay out a few lines differently). To reformat a file: clang-format-14 -i FILE.
#
# KELPA_FORMAT_CHECK=fail (the default): fail when any file differs.
# KELPA_FORMAT_CHECK=warn: print the findings and pass.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${KELPA_FORMAT_CHECK:-fail}"
if [[ "$mode" != warn && "$mode" != fail ]]; then
  echo "KELPA_FORMAT_CHECK is '$mode'; use warn or fail." >&2
  exit 2
fi
tool="$(command -v clang-format-14 || command -v clang-format || true)"
if [[ -z "$tool" ]]; then
  echo "clang-format is not installed (scripts/setup.sh installs it)." >&2
  exit 1
fi

# The files are checked side by side, a batch per core; the findings are listed in path order.
export tool
findings="$(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 -n 16 -P "$(nproc)" bash -c '
    for file; do
      changed="$("$tool" --style=file "$file" | diff -- "$file" - | grep -c "^<" || true)"
      ((changed > 0)) && echo "$file: $changed line(s) to change"
    done
    exit 0' _ | sort)"
files=0
lines=0
if [[ -n "$findings" ]]; then
  echo "$findings"
  files="$(grep -c . <<<"$findings")"
  lines="$(sed -n 's/.*: \([0-9]*\) line(s) to change$/\1/p' <<<"$findings" | awk '{ n += $1 } END { print n }')"
fi

if ((files == 0)); then
  echo "Format: every C++ file matches .clang-format."
  exit 0
fi
echo "Format: $files files differ from .clang-format ($lines line(s) to change)."
if [[ "$mode" == fail ]]; then
  exit 1
fi
echo "KELPA_FORMAT_CHECK=warn: reported only."
