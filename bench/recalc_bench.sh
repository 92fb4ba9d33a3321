#!/usr/bin/env bash
# The cost of computing formulas, side by side with reading the results the
# spreadsheet saved, in alternating rounds of whole processes:
#   - the large form of tools/make_bench_form.py with 15,000 checks (made
#     once into <build>/forms as .xls, .xlsx and .ods): vers-check, and
#     vers-check --recalc, which computes all 15,000 check results, the
#     totals they read and Data_Adr's formulas; beside them LibreOffice
#     headless loading the same workbook and saving its first sheet as CSV,
#     with every formula computed on loading and without;
#   - the batch of typical forms (make_typical_forms.py, as typical_batch.sh
#     makes it): vers-check and vers-check --recalc over the whole batch in
#     one process (the engine's work alone), goal: the computing within 2
#     times of the plain check; and a few of them each in a process of its
#     own, as a user checks a form.
# Usage: recalc_bench.sh [VERS_CHECK]   (default: the Release build's)
# Environment: VERS_BENCH_BUILD_DIR (default <repo>/build-bench), RUNS
# (rounds, default 9), OFFICE_RUNS (rounds of LibreOffice, default 3).
# Needs soffice.
set -euo pipefail
. "$(dirname "$0")/bench_common.sh"
runs=${RUNS:-9}
office_runs=${OFFICE_RUNS:-3}
check=${1:-$(bench_vers_check)}
command -v soffice >/dev/null || { echo "recalc_bench.sh: soffice is not installed" >&2; exit 2; }
made="$bench_build/forms"
mkdir -p "$made"
checks=15000
stem="big_form_${checks}_checks"
[ -f "$made/$stem.xls" ] && [ -f "$made/$stem.xlsx" ] && [ -f "$made/$stem.ods" ] ||
  "$py" "$bench_top/tools/make_bench_form.py" --checks "$checks" --formats xls,xlsx,ods --outdir "$made" >/dev/null
forms="$bench_build/typical"
[ -f "$forms/form_199.xlsx" ] || "$py" "$bench_here/make_typical_forms.py" "$forms" 200
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# timed JSON RUNS LABEL COMMAND [LABEL COMMAND...]: interleaved.py's rounds,
# each command's figures printed under its label.
timed() {
  local json=$1 rounds=$2
  shift 2
  local labels=() commands=()
  while [ $# -gt 0 ]; do labels+=("$1"); commands+=("$2"); shift 2; done
  "$py" "$bench_here/interleaved.py" --json "$json" "$rounds" "${commands[@]}" >/dev/null
  "$py" - "$json" "${labels[@]}" <<'PY'
import json, sys
for label, r in zip(sys.argv[2:], json.load(open(sys.argv[1]))):
    w, c = r["wall_ms"], r["cpu_ms"]
    print("  %-34s least %9.2f ms  median %9.2f ms  CPU median %9.2f ms" % (label, w[0], w[len(w) // 2], c[len(c) // 2]))
PY
}

# LibreOffice profiles that compute every formula of an .xlsx and an .ods
# on loading (0), or none (1); made by a first start, then set.
office_profile() {  # office_profile DIR MODE
  local dir=$1 mode=$2
  soffice --headless "-env:UserInstallation=file://$dir" --convert-to csv --outdir "$work/warm" \
    "$made/$stem.ods" >/dev/null 2>&1 || true
  local xcu="$dir/user/registrymodifications.xcu"
  [ -f "$xcu" ] || { echo "recalc_bench.sh: LibreOffice made no profile in $dir" >&2; exit 2; }
  local items=""
  for kind in OOXMLRecalcMode ODFRecalcMode; do
    items+="<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"$kind\" oor:op=\"fuse\">"
    items+="<value>$mode</value></prop></item>"
  done
  sed -i "s|</oor:items>|$items</oor:items>|" "$xcu"
}
office_profile "$work/recompute" 0
office_profile "$work/keep" 1

for f in "$made/$stem".{xls,xlsx,ods}; do
  echo
  echo "== $(basename "$f") ($(stat -c %s "$f") bytes): the saved results, and all $checks checks computed"
  "$check" --report "$work/saved.txt" "$f" >/dev/null || true
  "$check" --recalc --report "$work/computed.txt" "$f" >"$work/recalc.out" || true
  reports_agree "$work/saved.txt" "$work/computed.txt" && echo "  the reports agree" || true
  grep -c . "$work/recalc.out" | sed 's/^/  lines of vers-check --recalc: /'
  timed "$work/one.json" "$runs" "vers-check" "$check --report $work/report.txt $f" \
    "vers-check --recalc" "$check --recalc --report $work/report.txt $f"
  echo "  peak memory of vers-check --recalc: $(peak_mib "$check" --recalc --report "$work/report.txt" "$f") MiB"
  case $f in
    *.xls) ;;  # LibreOffice keeps no setting for computing an .xls on loading
    *)
      echo "  LibreOffice headless, loading the workbook and saving its first sheet as CSV:"
      timed "$work/office.json" "$office_runs" 2> >(grep -v javaldx >&2) \
        "soffice, results as saved" "soffice --headless -env:UserInstallation=file://$work/keep --convert-to csv --outdir $work/out $f" \
        "soffice, every formula computed" "soffice --headless -env:UserInstallation=file://$work/recompute --convert-to csv --outdir $work/out $f"
      ;;
  esac
done

all=("$forms"/form_*)
echo
echo "== ${#all[@]} typical forms: the saved results, and every formula the checks read computed"
"$check" --report "$work/saved.txt" "${all[@]}" >/dev/null || true
"$check" --recalc --report "$work/computed.txt" "${all[@]}" >/dev/null || true
reports_agree "$work/saved.txt" "$work/computed.txt" && echo "  the reports agree" || true
timed "$work/typical.json" "$runs" "vers-check" "$check --report $work/report.txt ${all[*]}" \
  "vers-check --recalc" "$check --recalc --report $work/report.txt ${all[*]}"
ratio "$work/typical.json" 0 1 "<= 2"
for f in "$forms"/form_00[0-5]*; do
  echo "  $(basename "$f") ($(stat -c %s "$f") bytes) alone:"
  timed "$work/form.json" "$((runs * 3))" "vers-check" "$check --report $work/report.txt $f" \
    "vers-check --recalc" "$check --recalc --report $work/report.txt $f"
  ratio "$work/form.json" 0 1 "<= 2"
done
