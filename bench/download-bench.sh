#!/usr/bin/env bash
# Times the download of a 256 MiB file from the fixture server on loopback:
# our downloader (progress reporting on, streaming to "<file>.part" and
# renaming it into place) against the curl program writing the same file, in
# pairs (ours, curl, ours, curl ...) so that drift in the machine's speed hits
# both. Each side is timed from inside: ours from the call to its return, curl
# by its own time_total. Prints the medians and the median of the pairwise
# throughput ratios.
#
#   bench/download-bench.sh <path of download-bench> <path of marrowgate-fixture-server> [runs]
set -euo pipefail
. "$(dirname "$0")/targets.sh"

bench=${1:?usage: $0 <path of download-bench> <path of marrowgate-fixture-server> [runs]}
server=${2:?usage: $0 <path of download-bench> <path of marrowgate-fixture-server> [runs]}
runs=${3:-9}
size_mib=256

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/served"
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/served/big.bin"

"$server" "$work/served" > "$work/address" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/address" ] && break; sleep 0.05; done
base=$(head -n 1 "$work/address")
[ -n "$base" ] || { echo "the fixture server didn't start" >&2; exit 1; }
url="$base/big.bin"

ours_file="$work/ours/big.bin"
curl_file="$work/curl/big.bin"
mkdir -p "$work/ours" "$work/curl"

ours_once() { rm -f "$ours_file"; "$bench" "$url" "$ours_file"; }
curl_once() { rm -f "$curl_file"; curl --silent --show-error --fail -o "$curl_file" -w '%{time_total}\n' "$url"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One warm-up pair; then both copies must equal the served file.
ours_once > /dev/null
curl_once > /dev/null
cmp -s "$work/served/big.bin" "$ours_file" || { echo "our download differs from the served file" >&2; exit 1; }
cmp -s "$work/served/big.bin" "$curl_file" || { echo "curl's download differs from the served file" >&2; exit 1; }

ours=() theirs=() ratios=() values=() texts=()
for ((i = 0; i < runs; i++)); do
  read -r our_seconds _ our_values our_texts < <(ours_once)
  their_seconds=$(curl_once)
  ours+=("$our_seconds"); theirs+=("$their_seconds")
  values+=("$our_values"); texts+=("$our_texts")
  # Throughput ratio: ours / curl's, for the same bytes.
  ratios+=("$(awk -v a="$our_seconds" -v b="$their_seconds" 'BEGIN { printf "%.3f", b / a }')")
done

mibps() { awk -v s="$1" -v m="$size_mib" 'BEGIN { printf "%.0f", m / s }'; }
ours_s=$(printf '%s\n' "${ours[@]}" | median)
curl_s=$(printf '%s\n' "${theirs[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)
echo "download of a ${size_mib} MiB file over loopback, ${runs} pairs, medians:"
echo "  our downloader   $(awk -v s="$ours_s" 'BEGIN { printf "%.1f", s * 1000 }') ms  ($(mibps "$ours_s") MiB/s, $(printf '%s\n' "${values[@]}" | median) progress values, $(printf '%s\n' "${texts[@]}" | median) texts)"
echo "  curl             $(awk -v s="$curl_s" 'BEGIN { printf "%.1f", s * 1000 }') ms  ($(mibps "$curl_s") MiB/s)"
echo "  throughput ratio ${ratio}x of curl's   (target: at least 0.9x)"
at_least "the download's throughput ratio to curl's" "$ratio" 0.9
exit $bench_missed
