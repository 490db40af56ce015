#!/usr/bin/env bash
# Times the library model on a large library, in a private home: the first
# scan of 1,000 wrappers against the same reads done plainly (the walk that
# leaves the bundles unentered, with the stats and reads inside each), the load of the
# stored list in a fresh process with its resident memory after it, and the
# parse and keyword filter of a 5,000-entry catalogue list. The benchmark
# makes its library in a fresh folder and prints one line a measurement with
# its target.
#
#   bench/library-bench.sh <path of library-bench> [runs]
set -euo pipefail

bench=${1:?usage: $0 <path of library-bench> [runs]}
runs=${2:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR" "$work/bench"

"$bench" scan "$work/bench" "$runs"
# A process of its own, as a start of the program with the stored list is.
"$bench" load "$runs"
"$bench" catalogue "$runs"
