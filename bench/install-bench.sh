#!/usr/bin/env bash
# Times the whole installation of a catalogue description through the
# installation controller (prefix creation, the "winxp" winetrick from
# Debian's script, registry overrides, the test installer found in Downloads,
# the main EXE) against the same operations run by hand with this system's
# Wine ("wine64 wineboot --init", "winetricks -q winxp", the overrides written
# into user.reg, the installer), each in a fresh private home, in pairs (ours, bare, ours,
# bare ...) so that drift in the machine's speed hits both. Prints the medians
# and the median of the pairwise ratios.
#
#   bench/install-bench.sh <path of install-bench> <path of testinstaller.exe> [runs]
set -euo pipefail
. "$(dirname "$0")/targets.sh"

bench=${1:?usage: $0 <path of install-bench> <path of testinstaller.exe> [runs]}
installer=${2:?usage: $0 <path of install-bench> <path of testinstaller.exe> [runs]}
runs=${3:-5}
[ -f /usr/bin/winetricks ] || { echo "install-bench: Debian's winetricks package isn't installed" >&2; exit 1; }
[ -f "$installer" ] || { echo "install-bench: $installer isn't there (mingw-w64 builds it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# One run in a home of its own: nothing of the user's is read or written.
run() {
  local side=$1 name=$2 folder="$work/run-$2"
  rm -rf "$folder"
  mkdir -p "$folder/home/Downloads" "$folder/tmp" "$folder/work"
  if [ "$side" = ours ]; then
    HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share" \
      XDG_CACHE_HOME="$folder/home/.cache" TMPDIR="$folder/tmp" "$bench" ours "$installer" "$folder/work"
  else
    HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share" \
      XDG_CACHE_HOME="$folder/home/.cache" TMPDIR="$folder/tmp" "$bench" bare "$installer" "$folder/work"
  fi
  rm -rf "$folder"
}

# One warm-up pair fills the page cache for both.
run ours warm-ours > /dev/null
run bare warm-bare > /dev/null

ours=() bare=() ratios=()
for ((i = 0; i < runs; i++)); do
  our_seconds=$(run ours "ours-$i")
  bare_seconds=$(run bare "bare-$i")
  ours+=("$our_seconds"); bare+=("$bare_seconds")
  ratios+=("$(awk -v a="$our_seconds" -v b="$bare_seconds" 'BEGIN { printf "%.3f", a / b }')")
done

ours_s=$(printf '%s\n' "${ours[@]}" | median)
bare_s=$(printf '%s\n' "${bare[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)
echo "Whole installation of a catalogue description, ${runs} pairs, medians:"
echo "  through the installation controller   $(awk -v s="$ours_s" 'BEGIN { printf "%.0f", s * 1000 }') ms"
echo "  the same operations by hand           $(awk -v s="$bare_s" 'BEGIN { printf "%.0f", s * 1000 }') ms"
echo "  time ratio ${ratio}x of the bare sum   (target: at most 1.15x)"
at_most "the installation's time ratio to the same work by hand" "$ratio" 1.15
exit $bench_missed
