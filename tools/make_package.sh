#!/usr/bin/env bash
# Builds the Debian package of vers for every user of the machine: vers and
# vers-check in /usr/bin, the user manual in /usr/share/vers (where the help
# button looks for it), the icon and the menu entry. Each user's report then
# goes to their own ~/.local/share/vers/Errors.txt. Only the two programs
# are built, no tests. Installs what the build needs when it is missing
# (as tools/install_deps.sh does, so run it as root on a fresh machine).
# Prints the path of the package as its last line; install it with
#   apt install ./vers_VERSION_ARCH.deb
# Usage: tools/make_package.sh [BUILD_DIR]   (default: build-package)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${1:-build-package}
umask 022

tools/install_deps.sh >&2
# dpkg-shlibdeps finds the libraries' packages.
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "installing: dpkg-dev" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERS_BUILD_GUI=ON -DVERS_BUILD_TESTS=OFF \
  -DVERS_WERROR=ON -DVERS_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr >&2
cmake --build "$build" -j "$(nproc)" --target vers vers-check >&2

build=$(cd "$build" && pwd)
stage="$build/package"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --strip >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)

# The libraries the programs link, as packages; then what they load or
# hand work to at run time: Qt's translations of its dialogs, xdg-open for
# the report and the forms, the icon theme the menu entry's icon is in.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
printf 'Source: vers\n\nPackage: vers\nArchitecture: any\n' >"$work/debian/control"
libraries=$(cd "$work" && dpkg-shlibdeps -O "$stage/usr/bin/vers" "$stage/usr/bin/vers-check" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
depends="$libraries, qt6-translations-l10n, xdg-utils, hicolor-icon-theme"

mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: vers
Version: $version
Architecture: $arch
Maintainer: vers developers <vers@localhost>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: misc
Priority: optional
Description: checks filled-in statistical reporting forms (ВЕРС 7-МТ)
 Checks filled-in statistical reporting forms kept as spreadsheet workbooks
 (.xls, .xlt, .ods, .xlsx, .xlsm) against the control checks of their form
 and gathers the findings in one report, Errors.txt, kept for each user in
 ~/.local/share/vers. vers is the window, vers-check the command line.
CONTROL
(cd "$stage" && find usr -type f -exec md5sum {} + | LC_ALL=C sort -k2 >DEBIAN/md5sums)

package="$build/vers_${version}_${arch}.deb"
dpkg-deb --root-owner-group --build "$stage" "$package" >&2
echo "$package"
