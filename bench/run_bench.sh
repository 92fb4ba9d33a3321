#!/usr/bin/env bash
# The large forms: tools/make_bench_form.py's 5 MB form as .xls (committed,
# bench/forms/big_form.xls) and, made once into <build>/forms when
# LibreOffice is there, as .ods, .xlsx and a locked (encrypted) .xls.
# Checks that the engine prints the lines the reference scripts print, then
# times whole processes side by side in alternating rounds:
#   - vers-check on each large form, against the python3-xlrd script on the
#     .xls and the python3-openpyxl script on the .xlsx;
#   - vers-check on a batch of copies of the large .xls against reading its
#     bytes (cat), goal: within 5 times;
# and gives each process's peak memory, goal: below the largest file plus
# 16 MiB.
# Usage: run_bench.sh [VERS_CHECK...]   (default: the Release build's;
#        several are timed side by side, the first against the goals)
# Environment: VERS_BENCH_BUILD_DIR (default <repo>/build-bench), RUNS
# (rounds, default 15), COPIES (of the large .xls in its batch, default 20).
set -euo pipefail
. "$(dirname "$0")/bench_common.sh"
runs=${RUNS:-15}
copies=${COPIES:-20}
form="$bench_here/forms/big_form.xls"
[ -f "$form" ] || { echo "run_bench.sh: $form is missing; make it with tools/make_bench_form.py" >&2; exit 2; }
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=("$(bench_vers_check)")
ninja -C "$bench_build" -j2 vers_print_form >/dev/null 2>&1 || true
engine="$bench_build/bin/vers_print_form"
made="$bench_build/forms"
mkdir -p "$made"
if command -v soffice >/dev/null; then
  [ -f "$made/big_form.xlsx" ] && [ -f "$made/big_form.ods" ] ||
    "$py" "$bench_top/tools/make_bench_form.py" --formats ods,xlsx --outdir "$made" >/dev/null
  [ -f "$made/big_form_locked.xls" ] || "$py" "$bench_top/tools/make_bench_form.py" --locked --outdir "$made" >/dev/null
else
  echo "run_bench.sh: no LibreOffice: the .xls only"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Same lines from the engine and from each reference.
same=0
compare() {  # compare WORKBOOK REFERENCE-SCRIPT
  "$engine" "$1" >"$work/engine.txt" || { echo "the engine failed on $1"; same=1; return; }
  "$py" "$2" "$1" >"$work/reference.txt"
  if cmp -s "$work/engine.txt" "$work/reference.txt"; then
    echo "$(basename "$1"): the engine prints the same $(wc -l <"$work/engine.txt") lines as $(basename "$2")"
  else
    echo "$(basename "$1"): the engine's lines differ from $(basename "$2"):"
    diff "$work/reference.txt" "$work/engine.txt" | head -10
    same=1
  fi
}
compare "$form" "$bench_here/xlrd_reference.py"
[ -f "$made/big_form.xlsx" ] && compare "$made/big_form.xlsx" "$bench_here/openpyxl_reference.py"
if [ -f "$made/big_form_locked.xls" ]; then  # no reference reads it: it must print what the plain form prints
  "$engine" "$form" >"$work/plain.txt"
  if "$engine" "$made/big_form_locked.xls" >"$work/locked.txt" && cmp -s "$work/locked.txt" "$work/plain.txt"; then
    echo "big_form_locked.xls: the engine prints the same lines as for the plain form"
  else
    echo "big_form_locked.xls: the engine's lines differ from the plain form's"
    same=1
  fi
fi

runs_of() {  # runs_of FILES...: one vers-check command per build, on the files
  for c in "${checks[@]}"; do echo "$c --report $work/report.txt $*"; done
}
largest=0
for f in "$form" "$made"/big_form*; do
  [ -f "$f" ] || continue
  size=$(stat -c %s "$f")
  [ "$size" -gt "$largest" ] && largest=$size
  echo
  echo "== $(basename "$f") ($size bytes)"
  mapfile -t commands < <(runs_of "$f")
  case $f in
    *big_form.xls) side_by_side "$work/one.json" "$runs" "${commands[@]}" \
                     "$py $bench_here/batch_xlrd_check.py $work/xlrd.txt $f"
                   ratio "$work/one.json" 0 "${#commands[@]}" ">= 50" ;;
    *.xlsx) side_by_side "$work/one.json" "$runs" "${commands[@]}" \
              "$py $bench_here/batch_openpyxl_check.py $work/openpyxl.txt $f"
            ratio "$work/one.json" 0 "${#commands[@]}" ">= 20" ;;
    *) side_by_side "$work/one.json" "$runs" "${commands[@]}" ;;
  esac
  echo "  peak memory of vers-check: $(peak_mib "${checks[0]}" --report "$work/report.txt" "$f") MiB"
done

echo
mkdir -p "$work/copies"
for ((i = 0; i < copies; i++)); do cp "$form" "$work/copies/$(printf 'big_%02d' "$i").xls"; done
batch=("$work"/copies/*.xls)
echo "== $copies copies of big_form.xls ($(cat "${batch[@]}" | wc -c) bytes): vers-check against reading the bytes"
cat "${batch[@]}" >/dev/null
mapfile -t commands < <(runs_of "${batch[@]}")
side_by_side "$work/batch.json" "$runs" "cat ${batch[*]}" "${commands[@]}"
ratio "$work/batch.json" 0 1 "<= 5"
peak=$(peak_mib "${checks[0]}" --report "$work/report.txt" "${batch[@]}")
echo "  peak memory of vers-check: $peak MiB (goal: below the largest file plus 16 MiB, $(awk -v b="$largest" 'BEGIN { printf "%.1f", b / 1048576 + 16 }') MiB)"
exit "$same"
