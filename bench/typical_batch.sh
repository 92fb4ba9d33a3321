#!/usr/bin/env bash
# The batch of 200 typical forms: distinct forms of 10 to 100 KB in all
# five kinds (.xls, locked .xls, .xlt, .ods, .xlsx, .xlsm), made once by
# make_typical_forms.py into <build>/typical. Checks that vers-check writes
# the report the reference scripts write, then times, side by side in
# alternating rounds, vers-check on the whole batch, and vers-check against
# the python3-xlrd script on the plain .xls/.xlt and against the
# python3-openpyxl script on the .xlsx/.xlsm (goals: 50 and 20 times
# faster), each side's cost split into what a process costs and what each
# form adds (from its run on one form), and gives vers-check's peak memory
# on the batch.
# Usage: typical_batch.sh [VERS_CHECK...]   (default: the Release build's;
#        several are timed side by side, the first against the scripts)
# Environment: VERS_BENCH_BUILD_DIR (default <repo>/build-bench), RUNS
# (rounds, default 15). Needs soffice (once), python3-xlrd, python3-openpyxl.
set -euo pipefail
. "$(dirname "$0")/bench_common.sh"
runs=${RUNS:-15}
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=("$(bench_vers_check)")
forms="$bench_build/typical"
if [ ! -f "$forms/form_199.xlsx" ]; then
  "$py" "$bench_here/make_typical_forms.py" "$forms" 200
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

all=("$forms"/form_*)
xls=()
for f in "$forms"/*.xls "$forms"/*.xlt; do [[ $f == *_locked.xls ]] || xls+=("$f"); done
xlsx=("$forms"/*.xlsx "$forms"/*.xlsm)
echo "batch: ${#all[@]} forms, $(cat "${all[@]}" | wc -c) bytes; ${#xls[@]} plain .xls/.xlt, ${#xlsx[@]} .xlsx/.xlsm"
cat "${all[@]}" >/dev/null   # in the page cache for every command alike

same=0
check=${checks[0]}
"$check" --report "$work/vers-xls.txt" "${xls[@]}" >/dev/null || true
"$py" "$bench_here/batch_xlrd_check.py" "$work/xlrd.txt" "${xls[@]}"
reports_agree "$work/xlrd.txt" "$work/vers-xls.txt" && echo "reports agree with the xlrd script's" || same=1
"$check" --report "$work/vers-xlsx.txt" "${xlsx[@]}" >/dev/null || true
"$py" "$bench_here/batch_openpyxl_check.py" "$work/openpyxl.txt" "${xlsx[@]}"
reports_agree "$work/openpyxl.txt" "$work/vers-xlsx.txt" && echo "reports agree with the openpyxl script's" || same=1

runs_of() {  # runs_of FILES...: one vers-check command per build, on the files
  for c in "${checks[@]}"; do echo "$c --report $work/report.txt $*"; done
}

# against_script KIND SCRIPT REPORT GOAL FILES...: vers-check against the
# reference script (writing $work/REPORT.txt) on the files, side by side,
# and whether it meets the goal; then each on the first file alone, for its
# cost per process and per form.
against_script() {
  local kind=$1 script="$py $bench_here/$2" report="$work/$3.txt" goal=$4
  shift 4
  local files=("$@") commands
  mapfile -t commands < <(runs_of "${files[@]}")
  side_by_side "$work/$kind.json" "$runs" "${commands[@]}" "$script $report ${files[*]}"
  ratio "$work/$kind.json" 0 "${#commands[@]}" "$goal"
  echo "  each on one form, for its cost per process and per form (CPU time):"
  side_by_side "$work/$kind-one.json" "$runs" "$check --report $work/report.txt ${files[0]}" \
    "$script $report ${files[0]}" /bin/true >/dev/null
  split_costs "$work/$kind-one.json" "$work/$kind.json" "${#files[@]}" 0 "${#commands[@]}"
}

echo
echo "== all ${#all[@]} forms"
mapfile -t commands < <(runs_of "${all[@]}")
side_by_side "$work/all.json" "$runs" "${commands[@]}"
echo "  peak memory of vers-check: $(peak_mib "$check" --report "$work/report.txt" "${all[@]}") MiB"

echo
echo "== ${#xls[@]} plain .xls/.xlt: vers-check against the python3-xlrd script"
against_script xls batch_xlrd_check.py xlrd ">= 50" "${xls[@]}"

echo
echo "== ${#xlsx[@]} .xlsx/.xlsm: vers-check against the python3-openpyxl script"
against_script xlsx batch_openpyxl_check.py openpyxl ">= 20" "${xlsx[@]}"
exit "$same"
