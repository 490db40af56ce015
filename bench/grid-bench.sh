#!/usr/bin/env bash
# Times the library grid's switch to the next page with a 1,000-entry
# catalogue whose icons are on disk, against painting the same icons into as
# many plain labels in the same run, and reports the resident memory with the
# entries loaded; in a private home, so the icon cache is the benchmark's own.
#
#   bench/grid-bench.sh <path of grid-bench> [runs]
set -euo pipefail

bench=${1:?usage: $0 <path of grid-bench> [runs]}
runs=${2:-9}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$bench" "$runs"
