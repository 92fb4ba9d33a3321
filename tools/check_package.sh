#!/usr/bin/env bash
# Installs the package into a fresh Debian 12 (a minimal debootstrap) and
# checks it as a new user meets it: apt installs it with its dependencies;
# vers and vers-check are on the PATH; the menu entry, its icon, the manual
# and Qt's translations are in place; a user who is not root checks forms
# into their own report; the window starts with workbooks given to it;
# removing the package leaves nothing behind but the users' reports.
# Needs root and the network; takes a few minutes. Not part of the tests.
# Usage: tools/check_package.sh PACKAGE.deb [WORK_DIR]   (default /tmp/vers-package)
# Environment: VERS_MINBASE_TAR, a tarball of a minbase root made earlier,
#              used in place of a new debootstrap.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
package=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=${2:-/tmp/vers-package}
root="$work/root"
. "$top/tools/fresh_root.sh"

trap 'fresh_root_unmount "$root"' EXIT
fresh_root_make "$root"
mkdir -p "$root/work"
cp "$package" "$root/work/"
cp -a "$top/examples" "$root/work/examples"

cat >"$root/work/check.sh" <<'CHECK'
set -euo pipefail
package=/work/$1
fail() { echo "FAILED: $*"; exit 1; }
export DEBIAN_FRONTEND=noninteractive

echo "== apt install ./$(basename "$package")"
apt-get update -qq
apt install -y -qq "$package" >/dev/null
dpkg-query -W -f='${Package} ${Version} ${Status}\n' vers

echo "== the programs, the menu entry, the icon, the manual, Qt's translations, xdg-open"
[ "$(command -v vers)" = /usr/bin/vers ] || fail "vers is not on the PATH"
[ "$(command -v vers-check)" = /usr/bin/vers-check ] || fail "vers-check is not on the PATH"
grep -qx 'Exec=vers %F' /usr/share/applications/vers.desktop || fail "the menu entry does not start vers"
grep -qx 'Icon=vers' /usr/share/applications/vers.desktop || fail "the menu entry names no icon"
grep -q '^MimeType=.*application/vnd.ms-excel;' /usr/share/applications/vers.desktop || fail "no workbook kinds"
[ -f /usr/share/icons/hicolor/32x32/apps/vers.png ] || fail "no icon"
[ -f /usr/share/icons/hicolor/index.theme ] || fail "no icon theme for the icon"
[ -f "/usr/share/vers/Руководство пользователя.doc" ] || fail "no manual"
[ -f /usr/share/qt6/translations/qtbase_ru.qm ] || fail "no translations of Qt"
command -v xdg-open >/dev/null || fail "no xdg-open"
for f in /usr/bin/vers /usr/bin/vers-check /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so; do
  ! ldd "$f" | grep 'not found' || fail "$f lacks a library"
done
echo ok

echo "== a user who is not root checks forms into their own report"
useradd -m anna
su anna -c 'cd && vers-check /work/examples/*.xls /work/examples/*.ods /work/examples/*.xlsx' || [ $? -le 1 ]
[ -f /home/anna/.local/share/vers/Errors.txt ] || fail "no report in the user's folder"
[ ! -e /usr/bin/Errors.txt ] || fail "a report beside the programs"
su anna -c 'vers-check --help' | grep -F 'Отчёт этой установки: /home/anna/.local/share/vers/Errors.txt' ||
  fail "--help does not name the report"
useradd -m boris
su boris -c 'cd && vers-check /work/examples/report_0606024.xls' || [ $? -le 1 ]
[ -f /home/boris/.local/share/vers/Errors.txt ] || fail "the second user has no report of their own"
echo ok

echo "== the window starts with workbooks given to it, and ends on SIGTERM"
su anna -c 'QT_QPA_PLATFORM=offscreen vers /work/examples/report_0606024.xls & pid=$!; sleep 3;
            kill -TERM $pid; wait $pid' || fail "the window did not run"
echo ok

echo "== removal leaves nothing but the users' reports"
apt-get remove -y -qq vers >/dev/null
dpkg --purge vers >/dev/null
! dpkg-query -W -f='${Status}\n' vers 2>/dev/null | grep -q installed || fail "still installed"
left=$(find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /work -o -path /home \) -prune -o \
  \( -name 'vers' -o -name 'vers-check' -o -name 'vers.*' -o -name 'Руководство*' \) -print)
[ -z "$left" ] || fail "left behind: $left"
[ -f /home/anna/.local/share/vers/Errors.txt ] || fail "a user's report went with the package"
echo ok
CHECK

chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  bash /work/check.sh "$(basename "$package")"
echo "== the package installs, works for every user and goes cleanly"
