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
echo
echo "== all ${#all[@]} forms"
mapfile -t commands < <(runs_of "${all[@]}")
side_by_side "$work/all.json" "$runs" "${commands[@]}"
echo "  peak memory of vers-check: $(peak_mib "$check" --report "$work/report.txt" "${all[@]}") MiB"

echo
echo "== ${#xls[@]} plain .xls/.xlt: vers-check against the python3-xlrd script"
mapfile -t commands < <(runs_of "${xls[@]}")
side_by_side "$work/xls.json" "$runs" "${commands[@]}" "$py $bench_here/batch_xlrd_check.py $work/xlrd.txt ${xls[*]}"
ratio "$work/xls.json" 0 "${#commands[@]}" ">= 50"
echo "  each on one form, for its cost per process and per form (CPU time):"
side_by_side "$work/xls-one.json" "$runs" "$check --report $work/report.txt ${xls[0]}" \
  "$py $bench_here/batch_xlrd_check.py $work/xlrd.txt ${xls[0]}" /bin/true >/dev/null
split_costs "$work/xls-one.json" "$work/xls.json" "${#xls[@]}" 0 "${#commands[@]}"

echo
echo "== ${#xlsx[@]} .xlsx/.xlsm: vers-check against the python3-openpyxl script"
mapfile -t commands < <(runs_of "${xlsx[@]}")
side_by_side "$work/xlsx.json" "$runs" "${commands[@]}" "$py $bench_here/batch_openpyxl_check.py $work/openpyxl.txt ${xlsx[*]}"
ratio "$work/xlsx.json" 0 "${#commands[@]}" ">= 20"
echo "  each on one form, for its cost per process and per form (CPU time):"
side_by_side "$work/xlsx-one.json" "$runs" "$check --report $work/report.txt ${xlsx[0]}" \
  "$py $bench_here/batch_openpyxl_check.py $work/openpyxl.txt ${xlsx[0]}" /bin/true >/dev/null
split_costs "$work/xlsx-one.json" "$work/xlsx.json" "${#xlsx[@]}" 0 "${#commands[@]}"
exit "$same"
