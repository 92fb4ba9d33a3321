# Sourced by the screenshot scripts (screenshot_window.sh,
# screenshot_desktop.sh).
#
# screenshot_places DEFAULT_BUILD_DIR [BUILD_DIR] [OUTPUT_DIR]
#   Sets build (the build tree), out (the screenshots' folder, made; by
#   default BUILD_DIR/screenshots) and program (BUILD_DIR/bin/vers); fails
#   when the program is not built.
# need_tools TOOL...
#   Fails, naming it, when a tool is missing.
screenshot_places() {
  build=$(cd "${2:-$1}" && pwd)
  out=${3:-$build/screenshots}
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  program="$build/bin/vers"
  [ -x "$program" ] || { echo "no program at $program: build the target vers first" >&2; exit 1; }
}

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
  done
}

# window_of_vers
#   Inside the virtual X server: waits until vers's window is mapped (at
#   most 20 s) and prints its id; prints nothing when it never is.
window_of_vers() {
  local id
  for _ in $(seq 40); do
    id=$(xwininfo -root -tree 2>/dev/null | awk '/ВЕРС 7-МТ/ {print $1; exit}')
    [ -n "$id" ] && break
    sleep 0.5
  done
  echo "$id"
}
