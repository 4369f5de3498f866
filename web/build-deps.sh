#!/usr/bin/env bash
# Builds the libraries the browser build links, from Debian's own source packages, with
# Debian's emscripten: zlib, libpng, freetype, HarfBuzz, SDL2, SDL2_image (PNG), SDL2_ttf and SDL2_mixer
# (its built-in MP3 and OGG decoders). Emscripten's own ports would download their sources;
# these come through apt-get source with a list of our own, so the machine's apt setup is left
# alone. Everything goes under DIR (default build-web/deps): src/ the unpacked sources,
# build/ the build folders, prefix/ the static libraries and headers. A finished build leaves
# prefix/.done and is reused as it is; remove DIR to build it afresh.
#   web/build-deps.sh [DIR]
set -euo pipefail
# Whatever stops the script says which step it was in.
step="Starting"
step() { step=$1; echo "== $1"; }
trap 'rc=$?; [ $rc -eq 0 ] || echo "build-deps: stopped (exit $rc) at this step: ${step}" >&2' EXIT
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$(mkdir -p "${1:-$root/build-web/deps}" && cd "${1:-$root/build-web/deps}" && pwd)
prefix=$dir/prefix
stamp=$prefix/.done
# Bump when the recipe below changes, so an older build is not reused.
recipe=2
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
  exit 0
fi
jobs=${VELLORA_JOBS:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=/usr/share/nodejs
started=$(date +%s)

# --- Sources -------------------------------------------------------------------------------
packages=(zlib libpng1.6 freetype harfbuzz libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer)
apt=$dir/apt
step="Finding this machine's Debian mirror"
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$dir/src"
# The sources come from the mirror this machine's apt already uses, for the bookworm suite:
# from a deb822 .sources file where there is one, else from the one-line sources.list (the
# installer's default, with no .sources file at all).
mirror=""
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] || continue
  mirror=$(awk '$1 == "URIs:" { print $2; exit }' "$list")
  [ -z "$mirror" ] || break
done
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -z "$mirror" ] && [ -f "$list" ] || continue
  # "deb [arch=amd64 signed-by=...] URI suite ...": the options in brackets come first; the
  # security archive holds no sources of the suite itself.
  mirror=$(awk '$1 == "deb" { for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z+]+:\/\//) {
      if ($(i + 1) !~ /-security$/) { print $i; exit }
      break } }' "$list")
done
if [ -z "$mirror" ]; then
  echo "build-deps: no Debian mirror in this machine's apt sources (/etc/apt/sources.list," \
    "/etc/apt/sources.list.d/) to fetch SDL's sources from" >&2
  exit 1
fi
echo "deb-src $mirror bookworm main" >"$apt/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives"
          -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)
# One folder per package, found by its name (the version comes with the suite).
src_of() { find "$dir/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | sort | tail -1; }
need=()
for p in "${packages[@]}"; do [ -n "$(src_of "$p")" ] || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  step "Reading the list of Debian's sources from $mirror"
  apt-get "${apt_opts[@]}" -q update
  step "Fetching the Debian sources of ${need[*]}"
  # Unpacked aside first, so that a fetch cut short leaves no half a folder to be taken later.
  rm -rf "$dir/src-new" && mkdir -p "$dir/src-new"
  (cd "$dir/src-new" && apt-get "${apt_opts[@]}" -q source "${need[@]}")
  find "$dir/src-new" -maxdepth 1 -mindepth 1 -type d -exec mv -t "$dir/src" {} +
  rm -rf "$dir/src-new"
fi

# The end of a failed build's log, and the path of the whole of it.
failed_log() {
  tail -40 "$1" >&2
  echo "build-deps: the whole log: $1" >&2
  exit 1
}
cmake_lib() { # name source-dir cmake-args...
  local name=$1 src=$2
  shift 2
  step "Building $name"
  emcmake cmake -S "$src" -B "$dir/build/$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$dir/build/$name.log" 2>&1 ||
    failed_log "$dir/build/$name.log"
  cmake --build "$dir/build/$name" -j"$jobs" >>"$dir/build/$name.log" 2>&1 || failed_log "$dir/build/$name.log"
  cmake --install "$dir/build/$name" >>"$dir/build/$name.log" 2>&1 || failed_log "$dir/build/$name.log"
}
step="Clearing $dir/build and $prefix"
rm -rf "$dir/build" "$prefix"
mkdir -p "$dir/build" "$prefix"

# zlib's own configure (its CMake build would also make a shared library).
step "Building zlib"
cp -a "$(src_of zlib)" "$dir/build/zlib"
(cd "$dir/build/zlib" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j"$jobs" install) \
  >"$dir/build/zlib.log" 2>&1 || failed_log "$dir/build/zlib.log"

zlib_args=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")
cmake_lib libpng "$(src_of libpng1.6)" "${zlib_args[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DM_LIBRARY=
cmake_lib freetype "$(src_of freetype)" "${zlib_args[@]}" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# SDL_ttf lays its texts out with HarfBuzz, as Debian's does on the desktop: without it a text's
# width would differ from the desktop's by its kerning, and so would the game's layout.
cmake_lib harfbuzz "$(src_of harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
  -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_TESTS=OFF \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"
cmake_lib SDL2 "$(src_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
sdl_args=(-DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MAIN_LIBRARY=)
cmake_lib SDL2_image "$(src_of libsdl2-image)" "${sdl_args[@]}" "${zlib_args[@]}" -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a"
cmake_lib SDL2_ttf "$(src_of libsdl2-ttf)" "${sdl_args[@]}" "${zlib_args[@]}" -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"
cmake_lib SDL2_mixer "$(src_of libsdl2-mixer)" "${sdl_args[@]}" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_WAVE=ON

echo "$recipe" >"$stamp"
echo "== Web libraries built in $(($(date +%s) - started)) s under $prefix"
