#!/usr/bin/env bash
# The batch of 200 typical forms: every kind (.xls, .xlt, .ods, .xlsx,
# .xlsm, locked .xls among them) made from the committed fixtures, checked
# by vers-check in one process, beside the python3-xlrd script on the
# batch's .xls and .xlt forms. Prints wall and CPU seconds of each.
# Usage: typical_batch.sh VERS_CHECK [OTHER_VERS_CHECK...]   (needs python3-xlrd)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
fixtures="$top/tests/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each kind in turn; the .xlt and .xlsm are .xls and .xlsx by content.
sources=(crypt_locked.xls:xls crypt_plain.xls:xlt form_known_errors.ods:ods crypt_plain.xlsx:xlsx
         form_known_clean.xlsx:xlsm crypt_plain.ods:ods form_known_errors.xls:xls crypt_locked.xlsx:xlsx
         sql_form.xls:xlt form_unknown_code.xls:xls)
mkdir -p "$work/batch"
for ((i = 0; i < 200; i++)); do
  entry=${sources[$((i % ${#sources[@]}))]}
  cp "$fixtures/${entry%%:*}" "$work/batch/$(printf 'form_%03d' "$i").${entry##*:}"
done
echo "batch: 200 forms, $(du -sb "$work/batch" | cut -f1) bytes"
cat "$work"/batch/* >/dev/null

measure() {  # measure LABEL COMMAND...: wall and CPU seconds, least of 5 runs
  local best_wall=999 best_cpu=999
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%e %U %S" -o "$work/time" "${@:2}" >/dev/null 2>&1 || true
    read -r wall user sys < <(tail -n 1 "$work/time")
    best_wall=$(awk -v a="$best_wall" -v b="$wall" 'BEGIN { print (b < a) ? b : a }')
    best_cpu=$(awk -v a="$best_cpu" -v b="$user" -v c="$sys" 'BEGIN { print (b + c < a) ? b + c : a }')
  done
  printf '%-60s wall %6.3f s   CPU %6.3f s\n' "$1" "$best_wall" "$best_cpu"
}

for check in "$@"; do
  measure "vers-check $check (200 forms)" "$check" --report "$work/report.txt" "$work"/batch/*
  measure "vers-check $check (.xls/.xlt only)" "$check" --report "$work/report.txt" "$work"/batch/*.xl[st]
done
measure "python3-xlrd script (.xls/.xlt only)" /usr/bin/python3 "$here/batch_xlrd_check.py" "$work/xlrd.txt" \
  "$work"/batch/*.xl[st]
