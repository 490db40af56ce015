#!/usr/bin/env bash
# Times the wrapper comparison against "diff -r --no-dereference" (both
# leaving out drive_c, which the comparison never reads) over the
# same two real Wine prefixes (made by this system's Wine, one changed by the
# "winxp" winetrick), in pairs in one run. Prints the medians and the median
# of the pairwise ratios.
#
#   bench/compare-bench.sh <path of compare-bench> [runs]
set -euo pipefail

bench=${1:?usage: $0 <path of compare-bench> [runs]}
runs=${2:-9}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private home: Wine and winetricks write nothing of the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR" "$work/pair"

"$bench" prepare "$work/pair"
"$bench" time "$work/pair/Working.app" "$work/pair/Changed.app" "$runs"
