# Sourced by the benches that compute their ratios in the shell: a missed
# target is named on stderr and the bench exits with a failure at its end,
# so `make bench` stops there.
bench_missed=0
# at_most <what> <measured> <limit>
at_most() {
  if awk -v m="$2" -v l="$3" 'BEGIN { exit !(m > l) }'; then
    echo "TARGET MISSED: $1 is $2, at most $3 wanted" >&2
    bench_missed=1
  fi
}
# at_least <what> <measured> <limit>
at_least() {
  if awk -v m="$2" -v l="$3" 'BEGIN { exit !(m < l) }'; then
    echo "TARGET MISSED: $1 is $2, at least $3 wanted" >&2
    bench_missed=1
  fi
}
