#!/usr/bin/env bash
# Screenshots of vers at home on a Russian desktop, on a virtual X server
# (Xvfb) under ru_RU.UTF-8, each with a fresh home folder (default settings):
#   question.png        vers started with workbooks given to it ("Open with"),
#                       then «Выбор файлов»: the add-or-replace question
#   dialog.png          answered «Да»: the file dialog, in Russian, with the
#                       filter of every workbook kind
#   marks.png           after «Проверка по ВЕРС»: the outcome marks in the
#                       list, the pointer resting on an item with its tooltip
#   report-EDITOR.png   the same run with the desktop's text editor set to
#                       gedit, Mousepad or LibreOffice Writer: the report as
#                       the editor shows it
# Needs: xvfb-run, dbus-run-session, xdotool, xwininfo, ImageMagick's
# import, xdg-utils, and the editors (gedit, mousepad, libreoffice-writer).
# Usage: tools/screenshot_desktop.sh [BUILD_DIR] [OUTPUT_DIR]
#   BUILD_DIR   the build tree whose bin/vers to run (default: build)
#   OUTPUT_DIR  where the screenshots go (default: BUILD_DIR/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/screenshot_places.sh"
screenshot_places "$root/build" "$@"
need_tools xvfb-run dbus-run-session xdotool xwininfo import xdg-mime

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -eu
program=$1 out=$2 examples=$3 editor=$4 helpers=$5
export HOME=$(mktemp -d) LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME
if [ "$editor" = none ]; then
  # The report is shown by nobody: the list stays in view.
  mkdir -p "$HOME/bin"
  printf '#!/bin/sh\nexit 0\n' >"$HOME/bin/xdg-open"
  chmod +x "$HOME/bin/xdg-open"
  export PATH="$HOME/bin:$PATH"
else
  xdg-mime default "$editor" text/plain
fi

# Started in the examples' folder, where the file dialog then opens.
cd "$examples"
QT_QPA_PLATFORM=xcb "$program" "$examples"/report_0606024.xls "$examples"/report_0609552.ods \
  "$examples"/report_unknown.xlsx "$examples"/missing.xls >/dev/null 2>&1 &
app=$!
. "$helpers"
id=$(window_of_vers)
[ -n "$id" ] || { echo "the window did not show" >&2; kill "$app"; exit 1; }
sleep 1

if [ "$editor" = none ]; then
  # «Выбор файлов», in the middle of the button at 8, 48, 145 x 33.
  xdotool mousemove --window "$id" 80 64 click 1
  sleep 1.5
  import -window root "$out/question.png"
  xdotool key Return
  sleep 2.5
  import -window root "$out/dialog.png"
  xdotool key Escape
  sleep 1
fi
# «Проверка по ВЕРС», at 8, 88, 145 x 33.
xdotool mousemove --window "$id" 80 104 click 1
if [ "$editor" = none ]; then
  sleep 1
  # The pointer rests on the second item of the list (left 160, top 9).
  xdotool mousemove --window "$id" 260 31
  sleep 2.5
  import -window root "$out/marks.png"
else
  sleep 12
  import -window root "$out/report-${editor%%.desktop}.png"
fi
kill "$app" 2>/dev/null || true   # SIGTERM: the program ends without asking
wait "$app" || true
INNER

for editor in none org.gnome.gedit.desktop org.xfce.mousepad.desktop libreoffice-writer.desktop; do
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" dbus-run-session bash "$inner" "$program" "$out" \
    "$root/examples" "$editor" "$root/tools/screenshot_places.sh" 2>/dev/null
done
echo "screenshots in $out"
