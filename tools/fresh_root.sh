# Sourced by the scripts that work in a fresh Debian 12 root (a minimal
# debootstrap): fresh_machine_check.sh, check_package.sh.
#
# fresh_root_make ROOT
#   Makes ROOT afresh (unbinding what a run before left bound in it, so
#   that removing the old root never reaches the host's /dev): from the tarball VERS_MINBASE_TAR when it is set (a
#   minbase root made earlier), otherwise by a new debootstrap; gives it the
#   host's name servers and binds /proc, /sys and /dev into it. Call
#   fresh_root_unmount ROOT when done (an EXIT trap is the place).
fresh_root_make() {
  local root=$1 m
  fresh_root_unmount "$root"
  rm -rf "$root"
  mkdir -p "$root"
  if [ -n "${VERS_MINBASE_TAR:-}" ]; then
    tar -C "$root" -xf "$VERS_MINBASE_TAR"
  else
    command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  for m in proc sys dev dev/pts; do
    mkdir -p "$root/$m"
    mount --bind "/$m" "$root/$m"
  done
}

fresh_root_unmount() {
  local root=$1 m
  for m in dev/pts dev proc sys; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  return 0
}
