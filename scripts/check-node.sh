#!/usr/bin/env bash
# Fails with a clear message when the Node.js on PATH (or the version given) is not one the front
# end's tools run on: the "engines" range of ui/package.json.
#   bash scripts/check-node.sh [VERSION]
set -euo pipefail
cd "$(dirname "$0")/.."
version="${1:-}"
if [[ -z "$version" ]]; then
  command -v node >/dev/null || { echo "Node.js is not installed." >&2; exit 1; }
  version="$(node --version)"
fi
python3 - "$version" ui/package.json <<'PY'
import json, re, sys

version, package = sys.argv[1], sys.argv[2]
wanted = json.load(open(package))["engines"]["node"]


def parse(text):
    numbers = [int(n) for n in re.findall(r"\d+", text)[:3]]
    return tuple(numbers + [0] * (3 - len(numbers)))


def satisfies(have, comparator):
    op, text = re.fullmatch(r"(\^|~|>=|<=|>|<|=)?v?([\d.]+)", comparator).groups()
    low = parse(text)
    if op == "^":
        high = (low[0] + 1, 0, 0) if low[0] else (0, low[1] + 1, 0)
        return low <= have < high
    if op == "~":
        return low <= have < (low[0], low[1] + 1, 0)
    return {">=": have >= low, "<=": have <= low, ">": have > low, "<": have < low}.get(op, have == low)


have = parse(version)
if not any(all(satisfies(have, c) for c in alternative.split()) for alternative in wanted.split("||")):
    sys.exit(
        f"Node.js {version.lstrip('v')} is too old for Kelpa's front end, whose tools need {wanted} "
        "(ui/package.json's engines). Install a Node.js in that range on PATH, then run this again."
    )
PY
