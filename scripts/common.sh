# Shared by the README's commands: installs what a fresh Debian 12 machine lacks and sets up
# the compiler cache so that a clone in another folder reuses earlier builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev qt6-positioning-dev libgl-dev
  qcoro-qt6-dev libsqlitecpp-dev libsqlite3-dev libquazip1-qt6-dev zlib1g-dev
  fonts-material-design-icons-iconfont
  libgtest-dev libgmock-dev libbenchmark-dev libgeographiclib-dev
  libxml2-utils
  libcpp-httplib-dev libgdal-dev
)
# scripts/run.sh without a display: a virtual one, and its screenshots as PNG.
VIRTUAL_DISPLAY_PACKAGES=(xvfb x11-apps netpbm)

install_missing_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# QM_JOBS caps the parallel jobs, for machines that build several trees at once.
jobs() { echo "${QM_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# configure_and_build <build dir> <cmake args...>
configure_and_build() {
  local dir="$1"; shift
  # Qt's moc step can miss headers that appeared since the last build (after a merge or
  # checkout); when the set of headers changes, its caches are dropped and rebuilt.
  local headers
  headers="$(cd "$ROOT" && find src tests bench -name '*.h' 2>/dev/null | sort | md5sum | cut -d' ' -f1)"
  if [ -d "$dir" ] && [ "$(cat "$dir/.qm_headers" 2>/dev/null)" != "$headers" ]; then
    rm -rf "$dir"/*_autogen "$dir"/*/*_autogen
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  mkdir -p "$dir" && echo "$headers" > "$dir/.qm_headers"
  cmake --build "$dir" -j "$(jobs)"
}
