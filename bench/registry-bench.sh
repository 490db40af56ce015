#!/usr/bin/env bash
# Times the registry edit (load, set one value in the middle section,
# synchronize) of a 20 MiB registry against `cp` of the same file, as whole
# processes, in pairs (ours, cp, ours, cp ...) so that drift in the machine's
# speed hits both. Prints the medians and the median of the pairwise ratios.
#
#   bench/registry-bench.sh <path of registry-bench> [runs]
set -euo pipefail

bench=${1:?usage: $0 <path of registry-bench> [runs]}
runs=${2:-15}
size_mib=20

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
registry="$work/Bench.app/Contents/Resources/system.reg"
copy="$work/copy.reg"
mkdir -p "$(dirname "$registry")"
"$bench" generate "$registry" "$size_mib"

now_us() { local t=${EPOCHREALTIME/./}; echo "$((10#$t))"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One warm-up pair fills the page cache for both.
"$bench" run "$registry"
cp "$registry" "$copy"

ours=() theirs=() ratios=()
for ((i = 0; i < runs; i++)); do
  start=$(now_us); "$bench" run "$registry"; middle=$(now_us)
  cp "$registry" "$copy"; end=$(now_us)
  ours+=($((middle - start))); theirs+=($((end - middle)))
  ratios+=("$(awk -v a=$((middle - start)) -v b=$((end - middle)) 'BEGIN { printf "%.3f", a / b }')")
done

"$bench" check "$registry"

ours_ms=$(printf '%s\n' "${ours[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')
cp_ms=$(printf '%s\n' "${theirs[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')
ratio=$(printf '%s\n' "${ratios[@]}" | median)
echo "registry edit of a ${size_mib} MiB file, ${runs} pairs, wall-clock medians:"
echo "  load + set + synchronize  ${ours_ms} ms"
echo "  cp of the same file       ${cp_ms} ms"
echo "  ratio (pairwise median)   ${ratio}x   (target: within 3x)"
