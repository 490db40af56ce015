#!/usr/bin/env bash
# Times the registry edit (load, set one value in the middle section,
# synchronize) of a 20 MiB registry against `cp` of the same file, as whole
# processes, in rounds (ours, cp, cp + sync ...) so that drift in the
# machine's speed hits all of them; every other round runs the edit last
# instead of first, so that neither side always follows the same work. The
# edit flushes its file to the disk before it renames it into place, and its
# rename is then written to the journal with whatever flush comes next: an
# untimed flush after the edit keeps that out of the next one's time, ours or
# a peer's. Plain `cp` doesn't flush: `cp` followed by
# `sync` of the copy is the floor for a durable write. The edit also replaces
# a file, whose blocks the rename frees; on a file system mounted with
# `discard` that waits for the disk to drop them, several milliseconds for
# 20 MiB. `cp` over the previous copy followed by `sync` pays the same, and is
# the floor for a durable replacement: the target is set against it, and the
# ratio to the flushed copy into a new file is shown beside it. Prints the
# medians and the medians of the per-round ratios.
#
#   bench/registry-bench.sh <path of registry-bench> [runs]
set -euo pipefail
. "$(dirname "$0")/targets.sh"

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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# One round of the peers, each timed in microseconds: cp, cp + sync into a
# new file, cp + sync over the previous copy.
peers() {
  local start copied removed synced replaced
  start=$(now_us); cp "$registry" "$copy"; copied=$(now_us)
  rm -f "$copy"; removed=$(now_us)
  cp "$registry" "$copy"; sync "$copy"; synced=$(now_us)
  cp "$registry" "$copy"; sync "$copy"; replaced=$(now_us)
  peer_times=($((copied - start)) $((synced - removed)) $((replaced - synced)))
}
edit() {
  local start edited
  start=$(now_us); "$bench" run "$registry"; edited=$(now_us)
  edit_time=$((edited - start))
  sync "$registry"
}

ours=() theirs=() durable=() replacing=() ratios=() durable_ratios=() replacing_ratios=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then edit; peers; else peers; edit; fi
  ours+=("$edit_time"); theirs+=("${peer_times[0]}"); durable+=("${peer_times[1]}")
  replacing+=("${peer_times[2]}")
  ratios+=("$(ratio "$edit_time" "${peer_times[0]}")")
  durable_ratios+=("$(ratio "$edit_time" "${peer_times[1]}")")
  replacing_ratios+=("$(ratio "$edit_time" "${peer_times[2]}")")
done

"$bench" check "$registry"

in_ms() { printf '%s\n' "$@" | median | awk '{ printf "%.1f", $1 / 1000 }'; }
ours_ms=$(in_ms "${ours[@]}")
cp_ms=$(in_ms "${theirs[@]}")
durable_ms=$(in_ms "${durable[@]}")
replacing_ms=$(in_ms "${replacing[@]}")
ratio=$(printf '%s\n' "${ratios[@]}" | median)
durable_ratio=$(printf '%s\n' "${durable_ratios[@]}" | median)
replacing_ratio=$(printf '%s\n' "${replacing_ratios[@]}" | median)
echo "registry edit of a ${size_mib} MiB file, ${runs} rounds, wall-clock medians:"
echo "  load + set + synchronize          ${ours_ms} ms"
echo "  cp of the same file               ${cp_ms} ms"
echo "  cp + sync into a new file         ${durable_ms} ms"
echo "  cp + sync over the previous copy  ${replacing_ms} ms"
echo "  ratio to cp                       ${ratio}x"
echo "  ratio to cp + sync, new file      ${durable_ratio}x"
echo "  ratio to cp + sync, replacing     ${replacing_ratio}x   (target: at most 1.5x)"
at_most "the registry edit's ratio to cp + sync over the previous copy" "$replacing_ratio" 1.5
exit $bench_missed
