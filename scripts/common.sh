# Shared by the scripts: where the build lives and how it is configured.
VEK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VEK_BUILD_DIR="${VEK_BUILD_DIR:-$VEK_ROOT/build}"
VEK_JOBS="${VEK_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$VEK_ROOT}"
export CCACHE_NOHASHDIR=1

vek_configure() {
  local build_dir="$1"; shift
  local generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$VEK_ROOT" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "$@"
  else
    cmake -S "$VEK_ROOT" -B "$build_dir" "$@" >/dev/null
  fi
}

vek_with_display() {
  if [ -n "${DISPLAY:-}" ] && [ "${VEK_FORCE_XVFB:-0}" != "1" ]; then
    "$@"
  else
    # -noreset: parallel test processes come and go on one display; without it the server resets
    # whenever none is connected and forgets the window-manager atoms the test main interns.
    xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "$@"
  fi
}
