#!/usr/bin/env bash
# Runs CI and the README's two commands on a fresh Debian 12 (a minimal
# debootstrap) holding nothing but a clone of this repository's main branch
# and ../shared beside it, as CI has them. Needs root and the network; takes
# a quarter of an hour. Not part of the tests.
# Usage: fresh_machine_check.sh [WORK_DIR]   (default /tmp/vers-fresh)
# Environment: VERS_MINBASE_TAR, a tarball of a minbase root made earlier,
#              used in place of a new debootstrap.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/vers-fresh}
root="$work/root"
. "$top/tools/fresh_root.sh"

trap 'fresh_root_unmount "$root"' EXIT
fresh_root_make "$root"

# The clone CI takes: main as committed, nothing of the work tree.
git clone -q --branch main "$top" "$root/work/main"
cp -a "$top/../shared" "$root/work/shared"

run() {
  echo "== $1"
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    bash -c "cd /work/main && $1"
}
# The main job first, so that it too meets a machine with nothing installed;
# .ci/run is the README's test command.
run "tools/run_main_job.sh" 2>&1 | tail -n 25
run ".ci/run" 2>&1 | tail -n 5
echo "== fresh machine: CI and both README commands passed"
