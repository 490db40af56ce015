#!/usr/bin/env bash
# Times the start of the program, from the process's start to its main window
# mapped and painted on an X display (a private Xvfb when none is given), with
# the catalogue server down (a closed port on 127.0.0.1), in a private home.
# Pairs each run with a bare Qt window timed to the same point (ours, bare,
# ours, bare ...) and prints the medians and the median of the pairwise
# ratios; a ratio above the target fails the bench.
# Then pairs the program itself with Q4Wine (Debian's Qt Wine front-end),
# started on the same display in the same home, both timed from outside by
# window-bench to their main window mapped, with their resident memory once
# quiet; our library holds 1,000 wrappers.
#
#   bench/startup-bench.sh <path of startup-bench> <path of window-bench> <path of marrowgate> [runs]
set -euo pipefail
. "$(dirname "$0")/targets.sh"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

usage="usage: $0 <path of startup-bench> <path of window-bench> <path of marrowgate> [runs]"
bench=${1:?$usage}
window_bench=${2:?$usage}
marrowgate=${3:?$usage}
runs=${4:-15}
command -v q4wine > /dev/null || { echo "startup-bench: q4wine isn't installed (scripts/install-deps installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# use_home <folder>: a private home for the program's runs, with its settings.
use_home() {
  export HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_DATA_HOME="$1/.local/share" XDG_CACHE_HOME="$1/.cache" \
    XDG_RUNTIME_DIR="$1/run" QT_QPA_PLATFORM=xcb
  mkdir -p "$XDG_CONFIG_HOME/Marrowgate" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  cat > "$XDG_CONFIG_HOME/Marrowgate/Marrowgate.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>Offered Games folder</key><integer>1</integer>
<key>catalogueServerURL</key><string>http://127.0.0.1:$port/</string>
</dict></plist>
PLIST
}

# A port nobody listens on: bound for a moment, then let go.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
use_home "$work/home"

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

# A home of its own, whose library holds 1,000 small wrappers before its first
# start (made as the library bench makes them, in groups in the games folder
# that the library lists by default).
use_home "$work/peer-home"
python3 - "$HOME/Applications/Games" <<'MAKE'
import os, sys
games = sys.argv[1]
for index in range(1000):
    wrapper = os.path.join(games, "Group %02d" % (index % 20), "Port %04d.app" % index)
    contents = os.path.join(wrapper, "Contents")
    prefix = os.path.join(contents, "Resources")
    for folder in ("MacOS", "Frameworks/wswine.bundle/bin"):
        os.makedirs(os.path.join(contents, folder))
    for folder in ("drive_c/windows/system32", "drive_c/Program Files", "dosdevices"):
        os.makedirs(os.path.join(prefix, folder))
    with open(os.path.join(contents, "MacOS", "WineskinLauncher"), "w") as launcher:
        launcher.write("#!/bin/sh\nexit 0\n")
    with open(os.path.join(contents, "Info.plist"), "w") as info:
        info.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                   "<key>CFBundleName</key><string>Game %d</string>"
                   "<key>CFBundleVersion</key><string>Wineskin-2.9.1.1</string></dict></plist>\n" % (1000 - index))
    with open(os.path.join(prefix, "system.reg"), "w") as registry:
        registry.write("WINE REGISTRY Version 2\n")
    os.symlink("/", os.path.join(prefix, "dosdevices", "z:"))
MAKE

# Q4Wine's settings as its first-start wizard leaves them, so that it opens
# its main window; its prefixes in the same home.
mkdir -p "$XDG_CONFIG_HOME/q4wine" "$work/tmp"
cat > "$XDG_CONFIG_HOME/q4wine/default.conf" <<CONF
[General]
configure=yes

[wine]
WineBin=$(command -v wine)
ServerBin=$(command -v wineserver)
LoaderBin=$(command -v wine)
WineLibs=/usr/lib/x86_64-linux-gnu/wine

[system]
tar=$(command -v tar)
mount=$(command -v mount)
umount=$(command -v umount)
sudo=$(command -v sudo || command -v sh)
gui_sudo=$(command -v sudo || command -v sh)
nice=$(command -v nice)
renice=$(command -v renice)
sh=$(command -v sh)

[console]
bin=$(command -v sh)
args=-c

[icotool]
wrestool=$(command -v wrestool || true)
icotool=$(command -v icotool || true)

[quickmount]
type=0

[advanced]
prefixDefaultPath=$XDG_DATA_HOME/wineprefixes
CONF
# Q4Wine keeps one socket for its user in /tmp, whatever the home: one that
# is there already is another Q4Wine's, and would stop it with a question.
q4wine_socket=/tmp/q4wine-$(id -u).sock
[ ! -e "$q4wine_socket" ] || { echo "startup-bench: $q4wine_socket is there: end the Q4Wine that runs first" >&2; exit 1; }
trap 'rm -rf "$work" "$q4wine_socket"' EXIT

# one_start <title> <program> [arguments...]: one start timed from outside;
# prints the milliseconds to the window mapped, then the resident kB of the
# program and of it with its child processes. The first window must be the
# main window, whose title starts with the title given (not a question).
watched() { TMPDIR="$work/tmp" "$window_bench" "$@" 2> "$work/window-bench.log"; rm -f "$q4wine_socket"; }
one_start() {
  local out title=$1
  shift
  out=$(watched "$@") || { cat "$work/window-bench.log" >&2; return 1; }
  grep -q "^mapped after [0-9.]* ms: $title" <<< "$out" \
    || { echo "startup-bench: $1 showed another window first: $(head -1 <<< "$out")" >&2; return 1; }
  sed -n 's/^mapped after \([0-9.]*\) ms: .*$/\1/p' <<< "$out"
  sed -n 's/^resident \([0-9]*\) kB (with its child processes \([0-9]*\) kB)$/\1 \2/p' <<< "$out"
}

# The warm-up pair also makes our stored library list and Q4Wine's database.
one_start Marrowgate "$marrowgate" > /dev/null || exit 1
one_start Q4Wine q4wine > /dev/null || exit 1
# The start stored the list it scanned: every wrapper is in it.
listed=$(grep -o 'Port [0-9]*\.app</string>' "$XDG_CONFIG_HOME/Marrowgate/Marrowgate.plist" | sort -u | wc -l)
[ "$listed" -eq 1000 ] || { echo "startup-bench: the library listed $listed of the 1,000 wrappers" >&2; exit 1; }

peer_runs=$(( (runs + 1) / 2 ))
ours=() peers=() ratios=() our_kb=() peer_kb=() our_all_kb=() peer_all_kb=()
for ((i = 0; i < peer_runs; i++)); do
  { read -r our_ms; read -r our_rss our_all; } < <(one_start Marrowgate "$marrowgate")
  { read -r peer_ms; read -r peer_rss peer_all; } < <(one_start Q4Wine q4wine)
  [ -n "${our_rss:-}" ] && [ -n "${peer_rss:-}" ] || { echo "startup-bench: a start was not measured" >&2; exit 1; }
  ours+=("$our_ms"); peers+=("$peer_ms"); our_kb+=("$our_rss"); peer_kb+=("$peer_rss")
  our_all_kb+=("$our_all"); peer_all_kb+=("$peer_all")
  ratios+=("$(awk -v a="$our_ms" -v b="$peer_ms" 'BEGIN { printf "%.3f", a / b }')")
  unset our_ms our_rss our_all peer_ms peer_rss peer_all
done
mib() { awk '{ printf "%.1f", $1 / 1024 }'; }
ours_ms=$(printf '%s\n' "${ours[@]}" | median)
peer_ms=$(printf '%s\n' "${peers[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)
ours_mib=$(printf '%s\n' "${our_kb[@]}" | median | mib)
peer_mib=$(printf '%s\n' "${peer_kb[@]}" | median | mib)
echo "start-up to the main window mapped, timed from outside (same display and home), ${peer_runs} pairs, medians:"
echo "  Marrowgate, 1,000 wrappers in its library   ${ours_ms} ms   resident ${ours_mib} MiB" \
  "(with its child processes $(printf '%s\n' "${our_all_kb[@]}" | median | mib) MiB)"
echo "  Q4Wine                                      ${peer_ms} ms   resident ${peer_mib} MiB" \
  "(with its child processes $(printf '%s\n' "${peer_all_kb[@]}" | median | mib) MiB)"
echo "  time ratio ${ratio}x of Q4Wine's   (target: at most 1.0x)"
echo "  resident memory ${ours_mib} MiB   (target: at most 100 MiB)"
at_most "the start-up's time ratio to Q4Wine's" "$ratio" 1.0
at_most "the resident memory with 1,000 wrappers listed, in MiB" "$ours_mib" 100
exit $bench_missed
