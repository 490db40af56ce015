#!/usr/bin/env bash
# Times the start of the program, from the process's start to its main window
# mapped and painted on an X display (a private Xvfb when none is given), with
# the catalogue server down (a closed port on 127.0.0.1), in a private home.
# Pairs each run with a bare Qt window timed to the same point (ours, bare,
# ours, bare ...) and prints the medians and the median of the pairwise
# ratios; a ratio above the target fails the bench.
#
#   bench/startup-bench.sh <path of startup-bench> [runs]
set -euo pipefail
. "$(dirname "$0")/targets.sh"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

bench=${1:?usage: $0 <path of startup-bench> [runs]}
runs=${2:-15}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/Marrowgate" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A port nobody listens on: bound for a moment, then let go.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$XDG_CONFIG_HOME/Marrowgate/Marrowgate.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>Offered Games folder</key><integer>1</integer>
<key>catalogueServerURL</key><string>http://127.0.0.1:$port/</string>
</dict></plist>
PLIST

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
shown_ms() { "$@" 2>&1 | sed -n 's/.* shown after \([0-9.]*\) ms/\1/p'; }

# One warm-up pair fills the page cache for both.
shown_ms "$bench" > /dev/null
shown_ms "$bench" --bare > /dev/null

ours=() bare=() ratios=()
for ((i = 0; i < runs; i++)); do
  our_ms=$(shown_ms "$bench")
  bare_one=$(shown_ms "$bench" --bare)
  [ -n "$our_ms" ] && [ -n "$bare_one" ] || { echo "startup-bench: a window was never painted" >&2; exit 1; }
  ours+=("$our_ms"); bare+=("$bare_one")
  ratios+=("$(awk -v a="$our_ms" -v b="$bare_one" 'BEGIN { printf "%.3f", a / b }')")
done

ours_ms=$(printf '%s\n' "${ours[@]}" | median)
bare_ms=$(printf '%s\n' "${bare[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)
echo "start-up to the main window mapped and painted (X display, catalogue server down), ${runs} pairs, medians:"
echo "  Marrowgate          ${ours_ms} ms"
echo "  a bare Qt window    ${bare_ms} ms"
echo "  time ratio ${ratio}x of the bare window's   (target: at most 1.5x)"
at_most "the start-up's time ratio to a bare Qt window's" "$ratio" 1.5
exit $bench_missed
