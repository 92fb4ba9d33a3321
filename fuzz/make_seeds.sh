#!/usr/bin/env bash
# Fills a folder with the fuzzers' seed inputs: the repo's own workbook
# fixtures (of the formulas, the small forms); the hostile files of the engine's tests at a small scale, made
# by the hostile_seeds program of the fuzz build when it is given; and,
# when it stands beside the checkout, the third-party corpus. All are made
# or copied at run time, so no corpus file ever enters the repo. The
# fuzzers take workbook.dict beside this script as their dictionary.
# Usage: make_seeds.sh OUT_DIR [CORPUS_DIR [HOSTILE_SEEDS_PROGRAM]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
out=${1:?usage: make_seeds.sh OUT_DIR [CORPUS_DIR [HOSTILE_SEEDS_PROGRAM]]}
corpus=${2:-$top/../shared/corpus}
hostile=${3:-}

mkdir -p "$out"
count=0
shopt -s nullglob
for f in "$top"/tests/fixtures/*.xls "$top"/tests/fixtures/*.ods "$top"/tests/fixtures/*.xlsx \
         "$top"/tests/fixtures/formula/formula_form.* "$top"/tests/fixtures/formula/formula_uncomputable.xlsx; do
  cp -f "$f" "$out/fixture-$(basename "$f")"
  count=$((count + 1))
done
if [ -n "$hostile" ]; then
  "$hostile" "$out" >/dev/null
  made=("$out"/hostile-*)
  count=$((count + ${#made[@]}))
fi
if [ -d "$corpus" ]; then
  while IFS= read -r -d '' f; do
    case "$f" in *.md|*.txt) continue ;; esac
    rel=${f#"$corpus"/}
    cp -f "$f" "$out/corpus-${rel//\//_}"
    chmod u+w "$out/corpus-${rel//\//_}"
    count=$((count + 1))
  done < <(find "$corpus" -type f -print0)
fi
echo "$count seeds in $out"
