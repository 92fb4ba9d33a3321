# Sourced by the benchmark scripts: the build they time, side-by-side
# timing of whole processes, peak memory, and the comparison of reports.
# Environment: VERS_BENCH_BUILD_DIR (default <repo>/build-bench).

bench_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bench_top=$(cd "$bench_here/.." && pwd)
bench_build=${VERS_BENCH_BUILD_DIR:-$bench_top/build-bench}
py=/usr/bin/python3

# The Release vers-check of bench_build, built when needed.
bench_vers_check() {
  if [ ! -f "$bench_build/build.ninja" ]; then
    cmake -S "$bench_top" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVERS_BUILD_BENCH=ON -DVERS_BUILD_GUI=OFF -DVERS_BUILD_TESTS=OFF >/dev/null
  fi
  ninja -C "$bench_build" -j2 vers-check vers_print_form >/dev/null
  echo "$bench_build/bin/vers-check"
}

# side_by_side JSON RUNS COMMAND...: interleaved.py's rounds, one run of
# each command in turn; the figures go to JSON as well.
side_by_side() {
  local json=$1 runs=$2
  shift 2
  "$py" "$bench_here/interleaved.py" --json "$json" "$runs" "$@" >/dev/null
  "$py" - "$json" <<'PY'
import json, os, sys
for r in json.load(open(sys.argv[1])):
    w, c = r["wall_ms"], r["cpu_ms"]
    words = r["command"].split()
    label = os.path.basename(words[1]) if os.path.basename(words[0]).startswith("python") else words[0]
    print("  %-48s least %8.2f ms  median %8.2f ms  CPU median %8.2f ms"
          % (label[-48:], w[0], w[len(w) // 2], c[len(c) // 2]))
PY
}

# ratio JSON I J GOAL: how many times command J's median wall and CPU
# times are command I's (0-based, as given to side_by_side), and whether
# the wall ratio meets GOAL (">= 50" or "<= 5").
ratio() {
  "$py" - "$@" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
i, j, goal = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
med = lambda xs: xs[len(xs) // 2]
wall = med(r[j]["wall_ms"]) / med(r[i]["wall_ms"])
cpu = med(r[j]["cpu_ms"]) / max(med(r[i]["cpu_ms"]), 1e-9)
op, bound = goal.split()
met = wall >= float(bound) if op == ">=" else wall <= float(bound)
print("  ratio: %.1f x by median wall time, %.1f x by median CPU time (goal %s x): %s"
      % (wall, cpu, goal, "met" if met else "NOT MET"))
PY
}

# split_costs ONE_JSON BATCH_JSON N I J: the cost per process and per form
# (median CPU time) of two commands, vers-check and a reference script,
# from their runs on one form (ONE_JSON, in that order, then a process that
# does nothing) and on the batch of N forms (commands I and J of
# BATCH_JSON); and how many times the reference's cost per form is
# vers-check's: the ratio a batch nears as it grows.
split_costs() {
  "$py" - "$@" <<'PY'
import json, os, sys
one, batch = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
n, i, j = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
med = lambda xs: xs[len(xs) // 2]
per_form = []
for a, b in zip(one, (batch[i], batch[j])):
    form = (med(b["cpu_ms"]) - med(a["cpu_ms"])) / (n - 1)
    per_form.append(form)
    words = b["command"].split()
    label = os.path.basename(words[1]) if os.path.basename(words[0]).startswith("python") else words[0]
    print("  %-48s per process %7.2f ms  per form %7.3f ms" % (label[-48:], med(a["cpu_ms"]) - form, form))
print("  %-48s %7.2f ms" % ("a process that does nothing", med(one[2]["cpu_ms"])))
print("  per form, the reference takes %.1f x vers-check's time" % (per_form[1] / max(per_form[0], 1e-9)))
PY
}

# peak_mib COMMAND...: the command's maximum resident set, in MiB.
peak_mib() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%M' -o "$out" "$@" >/dev/null 2>&1 || true
  awk '{ k = $1 } END { printf "%.1f", k / 1024 }' "$out"
  rm -f "$out"
}

# reports_agree A B: the two reports (windows-1251) are the same but for
# the date and time lines; prints the first differences otherwise.
reports_agree() {
  local mask='s/^Дата: .*/Дата:/; s/^Проверка завершена: .*/Проверка завершена:/'
  if cmp -s <(iconv -f WINDOWS-1251 -t UTF-8 "$1" | sed -e "$mask") <(iconv -f WINDOWS-1251 -t UTF-8 "$2" | sed -e "$mask"); then
    return 0
  fi
  diff <(iconv -f WINDOWS-1251 -t UTF-8 "$1" | sed -e "$mask") <(iconv -f WINDOWS-1251 -t UTF-8 "$2" | sed -e "$mask") | head -10
  return 1
}
