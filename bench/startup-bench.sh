#!/usr/bin/env bash
# Times the start of the program, from the process's start to its main window
# shown on the offscreen platform, with the catalogue server down (a closed
# port on 127.0.0.1), in a private home. Pairs each run with a bare Qt window
# (ours, bare, ours, bare ...) and prints the medians.
#
#   bench/startup-bench.sh <path of startup-bench> [runs]
set -euo pipefail

bench=${1:?usage: $0 <path of startup-bench> [runs]}
runs=${2:-15}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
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

ours=() bare=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(shown_ms "$bench")")
  bare+=("$(shown_ms "$bench" --bare)")
done

ours_ms=$(printf '%s\n' "${ours[@]}" | median)
bare_ms=$(printf '%s\n' "${bare[@]}" | median)
echo "start-up to the main window shown (offscreen, catalogue server down), ${runs} pairs, medians:"
echo "  Marrowgate          ${ours_ms} ms   (target: under 300 ms)"
echo "  a bare Qt window    ${bare_ms} ms"
