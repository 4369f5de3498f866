# Shared by scripts/play and scripts/test: Debian packages, configure, build.
# Sourced, not run.

VELLORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VELLORA_BUILD=${VELLORA_BUILD_DIR:-$VELLORA_ROOT/build}

# What the game's own build uses (scripts/play installs only these).
VELLORA_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  rapidjson-dev
  librsvg2-bin lame
  fonts-comfortaa fonts-wqy-microhei
  libx11-dev
  libspeechd-dev
  libmicrohttpd-dev libsqlite3-dev libsodium-dev libpq-dev libcurl4-openssl-dev libicu-dev
)
# scripts/test adds these: GoogleTest and Google Benchmark; clang and its runtimes build the
# fuzzing and leak-checked run of CI; file (for cpack), lintian, desktop-file-utils, appstream
# and git (the packages' date) check the Debian packages; Xvfb and xauth give the window tests
# an X server of their own; the games server's tests start PostgreSQL clusters of their own
# and make a certificate with openssl for its HTTPS.
VELLORA_TEST_PACKAGES=(
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  file lintian desktop-file-utils appstream git
  xvfb xauth
  postgresql openssl
)

# Installs whichever of the packages are missing: as root directly, otherwise through sudo.
vellora_install_packages() {
  local missing=() p
  for p in "${VELLORA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "These Debian packages are missing and there is no sudo: ${missing[*]}" >&2
      echo "Install them as root, then run this again." >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

vellora_jobs() { echo "${VELLORA_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# Configures into the build folder and builds everything. Extra CMake options come from
# VELLORA_CMAKE_ARGS (split on spaces) and from the arguments.
vellora_build() {
  local extra=()
  read -r -a extra <<<"${VELLORA_CMAKE_ARGS:-}"
  cmake -S "$VELLORA_ROOT" -B "$VELLORA_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@"
  cmake --build "$VELLORA_BUILD" -j"$(vellora_jobs)"
}
