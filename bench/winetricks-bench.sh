#!/usr/bin/env bash
# Times reading the verb list of Debian's winetricks script against the
# same reading done plainly in the same process, in a private home.
#
#   bench/winetricks-bench.sh <path of winetricks-bench> [runs]
set -euo pipefail

bench=${1:?usage: $0 <path of winetricks-bench> [runs]}
runs=${2:-9}
script=/usr/bin/winetricks
[ -f "$script" ] || { echo "winetricks-bench: Debian's winetricks package isn't installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR" "$work/bench"

"$bench" "$script" "$work/bench" "$runs"
