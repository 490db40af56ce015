#!/usr/bin/env bash
# Times the creation of a Wine prefix through our launcher, as an installation
# makes it, against this system's Wine making the same prefix by itself
# ("wine64 wineboot --init", then the wait for its server), each into a fresh
# folder, in pairs (ours, bare, ours, bare ...) so that drift in the machine's
# speed hits both. Prints the medians and the median of the pairwise ratios.
#
#   bench/prefix-bench.sh <path of prefix-bench> <path of WineskinLauncher> [runs]
set -euo pipefail
. "$(dirname "$0")/targets.sh"

bench=${1:?usage: $0 <path of prefix-bench> <path of WineskinLauncher> [runs]}
launcher=${2:?usage: $0 <path of prefix-bench> <path of WineskinLauncher> [runs]}
runs=${3:-7}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private home: Wine writes nothing of the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fresh() { local folder="$work/run-$1"; rm -rf "$folder"; mkdir -p "$folder"; echo "$folder"; }

# One warm-up pair fills the page cache for both.
"$bench" ours "$launcher" "$(fresh warm-ours)" > /dev/null
"$bench" bare "$(fresh warm-bare)" > /dev/null

ours=() bare=() ratios=()
for ((i = 0; i < runs; i++)); do
  our_seconds=$("$bench" ours "$launcher" "$(fresh "ours-$i")")
  bare_seconds=$("$bench" bare "$(fresh "bare-$i")")
  rm -rf "$work/run-ours-$i" "$work/run-bare-$i"
  ours+=("$our_seconds"); bare+=("$bare_seconds")
  ratios+=("$(awk -v a="$our_seconds" -v b="$bare_seconds" 'BEGIN { printf "%.3f", a / b }')")
done

ours_s=$(printf '%s\n' "${ours[@]}" | median)
bare_s=$(printf '%s\n' "${bare[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)
echo "Wine prefix creation into a fresh folder, ${runs} pairs, medians:"
echo "  through our launcher        $(awk -v s="$ours_s" 'BEGIN { printf "%.0f", s * 1000 }') ms"
echo "  wineboot --init, regedit    $(awk -v s="$bare_s" 'BEGIN { printf "%.0f", s * 1000 }') ms"
echo "  time ratio ${ratio}x of the bare Wine's   (target: at most 1.1x)"
at_most "the prefix creation's time ratio to the bare Wine's" "$ratio" 1.1
exit $bench_missed
