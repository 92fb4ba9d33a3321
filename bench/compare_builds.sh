#!/usr/bin/env bash
# Times the form check of several builds of vers_engine_bench against each
# other, in process: three rounds that alternate the binaries, each giving
# the least and the median time of a check over 12 repetitions. On a machine
# whose speed drifts, builds compared within one round, by their least time,
# are steadier than two runs taken apart.
# Usage: compare_builds.sh FORM BENCH-BINARY...
set -euo pipefail
form=${1:?usage: compare_builds.sh FORM BENCH-BINARY...}
shift
[ $# -gt 0 ] || { echo "usage: compare_builds.sh FORM BENCH-BINARY..." >&2; exit 2; }
for round in 1 2 3; do
  for binary in "$@"; do
    VERS_BENCH_FORMS=$form "$binary" --benchmark_filter='FormCheck/' --benchmark_repetitions=12 \
      --benchmark_format=json 2>/dev/null |
      python3 -c "
import json, sys
times = sorted(b['real_time'] for b in json.load(sys.stdin)['benchmarks'] if b.get('run_type') == 'iteration')
print('%s round $round: least %.3f ms, median %.3f ms' % (sys.argv[1], times[0], times[len(times) // 2]))" "$binary"
  done
done
