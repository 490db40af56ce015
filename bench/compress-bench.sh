#!/usr/bin/env bash
# Times the engine compressor's packing of a generated engine bundle of about
# 200 MiB (code, text and noise, like an engine) against the same two steps
# run by hand on the same bundle: `tar -cf` of the bundle and `7za a -mx9` of
# the tar, in rounds (ours, by hand ...) so that drift in the machine's speed
# hits both, the one that goes first alternating. Each round writes new
# archives. Prints the medians, the median of the per-round ratios and the
# archive's size against the bundle's.
#
#   bench/compress-bench.sh <path of compress-bench> [runs] [MiB]
set -euo pipefail
. "$(dirname "$0")/targets.sh"

bench=${1:?usage: $0 <path of compress-bench> [runs] [MiB]}
runs=${2:-3}
size_mib=${3:-200}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" generate "$work" "$size_mib"
bundle="$work/wswine.bundle"
mkdir -p "$work/ours" "$work/hand"

now_us() { local t=${EPOCHREALTIME/./}; echo "$((10#$t))"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# The bundle in the page cache for both.
tar -cf - -C "$work" wswine.bundle > /dev/null

pack_ours() { "$bench" run "$bundle" "$work/ours/WS11WineCX64Bit19.0.1"; }
pack_by_hand() {
  (cd "$work" && tar -cf "$work/hand/WS11WineCX64Bit19.0.1.tar" wswine.bundle)
  7za a -mx9 "$work/hand/WS11WineCX64Bit19.0.1.tar.7z" "$work/hand/WS11WineCX64Bit19.0.1.tar" > /dev/null
  rm -f "$work/hand/WS11WineCX64Bit19.0.1.tar"
}
# Each a microsecond count.
timed() { local start; start=$(now_us); "$@"; echo $(($(now_us) - start)); }

ours=() hand=() ratios=()
for ((i = 0; i < runs; i++)); do
  rm -f "$work/ours/"* "$work/hand/"*
  # Who goes first alternates, so that neither always finds the cache warmer.
  if ((i % 2 == 0)); then
    a=$(timed pack_ours); b=$(timed pack_by_hand)
  else
    b=$(timed pack_by_hand); a=$(timed pack_ours)
  fi
  ours+=("$a"); hand+=("$b")
  ratios+=("$(ratio "$a" "$b")")
done

"$bench" check "$work/ours/WS11WineCX64Bit19.0.1.tar.7z" "$bundle"
if [ -e "$work/ours/WS11WineCX64Bit19.0.1.tar" ]; then
  echo "compress-bench: the intermediate tar was left behind" >&2
  exit 1
fi

in_s() { printf '%s\n' "$@" | median | awk '{ printf "%.2f", $1 / 1000000 }'; }
bundle_kib=$(du -sk "$bundle" | cut -f1)
archive_kib=$(du -k "$work/ours/WS11WineCX64Bit19.0.1.tar.7z" | cut -f1)
hand_kib=$(du -k "$work/hand/WS11WineCX64Bit19.0.1.tar.7z" | cut -f1)
echo "engine compression of a ${size_mib} MiB bundle, ${runs} rounds, wall-clock medians:"
echo "  compressBundle (tar, 7-Zip -mx9)   $(in_s "${ours[@]}") s"
echo "  tar -cf, then 7za a -mx9           $(in_s "${hand[@]}") s"
compress_ratio=$(printf '%s\n' "${ratios[@]}" | median)
echo "  ratio                              ${compress_ratio}x   (target: at most 1.1x)"
echo "  archive / bundle                   $(ratio "$archive_kib" "$bundle_kib") (by hand: $(ratio "$hand_kib" "$bundle_kib"))"
at_most "the compression's time ratio to tar and 7za" "$compress_ratio" 1.1
exit $bench_missed
