#!/usr/bin/env bash
# The WebAssembly builds, with Debian's emscripten: the demo's web page, and
# brommel-capture for node.
#
# Usage: scripts/web.sh [serve|build|check]
#   serve  (the default) builds, then serves the page folder build/web/ on
#          http://127.0.0.1:8080/ until Ctrl+C
#   build  builds only: build/web/ (the page, brommel.js, brommel.wasm and
#          the content pack in data/, a static folder that works on any web
#          host), and beside the page brommel-capture.js and its .wasm, which
#          node runs as the native program:
#            node build/web/brommel-capture.js --data DIR --fps 10 --crc
#   check  builds, then checks the capture's CRC lines against tests/pinned
#          on the synthetic data set and the content pack
#          (scripts/check-pinned.sh); scripts/web-test.sh tests the page
# libpng and zlib for WebAssembly are built once into build/web-deps from
# Debian's own source packages, at the versions of libpng-dev and zlib1g-dev
# (emscripten's own copies would be downloaded from elsewhere). The content
# pack is the one the test build made (build/ci), else the player's build
# (build/play) makes it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

command="${1:-serve}"
case "$command" in
  serve | build | check) ;;
  *) echo "Usage: scripts/web.sh [serve|build|check]" >&2; exit 2 ;;
esac

ensure_packages "${WEB_PACKAGES[@]}"
# The JavaScript optimiser of Debian's emscripten finds acorn here.
export NODE_PATH=/usr/share/nodejs
build=build/web-build
page=build/web
port=8080
deps="$PWD/build/web-deps"
prefix="$deps/prefix"

# Downloads the Debian source package Name at Version (the newest one of the
# release when that version is no longer offered) into the current directory,
# through a source list of its own, and unpacks it into Name/.
fetch_debian_source() {
  local name="$1" version="$2" apt="$deps/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  . /etc/os-release
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$VERSION_CODENAME" "$VERSION_CODENAME" >"$apt/source.sources"
  local options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
  [ -n "$(ls "$apt/lists" 2>/dev/null | grep -v -e lock -e partial)" ] ||
    apt-get -qq "${options[@]}" update
  rm -rf "$name" "$name"_*
  if ! apt-get -qq "${options[@]}" source --download-only "$name=$version" >/dev/null 2>&1; then
    echo "Debian no longer offers $name $version; taking its newest source" >&2
    apt-get -qq "${options[@]}" source --download-only "$name" >/dev/null 2>&1
  fi
  dpkg-source --no-check -x "$(ls "$name"_*.dsc | tail -n 1)" "$name" >/dev/null
}

# Compiles the C files Sources (in Dir) with emcc into the archive Library.
compile_library() {
  local library="$1" dir="$2" objects=() source
  shift 2
  mkdir -p "$dir/wasm"
  for source in "$@"; do
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -I "$prefix/include" -c "$dir/$source.c" \
      -o "$dir/wasm/$source.o"
    objects+=("$dir/wasm/$source.o")
  done
  rm -f "$library"
  emar rcs "$library" "${objects[@]}"
}

build_dependencies() {
  # The machine's own architecture: it may hold the packages of another too
  # (scripts/cross-check.sh installs the arm64 ones).
  local png zlib arch
  arch="$(dpkg --print-architecture)"
  png="$(dpkg-query -W -f='${source:Package} ${source:Version}' "libpng-dev:$arch")"
  zlib="$(dpkg-query -W -f='${source:Package} ${source:Version}' "zlib1g-dev:$arch")"
  local want="$png / $zlib"
  [ "$(cat "$prefix/versions" 2>/dev/null)" = "$want" ] && return 0
  echo "Building zlib and libpng for WebAssembly from Debian's sources ($want)" >&2
  rm -rf "$prefix" && mkdir -p "$prefix/include" "$prefix/lib" "$deps/src"
  (
    cd "$deps/src"
    fetch_debian_source ${zlib% *} ${zlib#* }
    fetch_debian_source ${png% *} ${png#* }
  )
  local z="$deps/src/${zlib% *}" p="$deps/src/${png% *}"
  cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"
  compile_library "$prefix/lib/libz.a" "$z" adler32 compress crc32 deflate gzclose gzlib gzread \
    gzwrite infback inffast inflate inftrees trees uncompr zutil
  cp "$p/scripts/pnglibconf.h.prebuilt" "$p/pnglibconf.h"
  cp "$p/png.h" "$p/pngconf.h" "$p/pnglibconf.h" "$prefix/include/"
  compile_library "$prefix/lib/libpng.a" "$p" png pngerror pngget pngmem pngpread pngread pngrio \
    pngrtran pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil
  echo "$want" >"$prefix/versions"
}

# The content pack beside the page, as data/.
copy_content_pack() {
  local native=build/ci
  if [ ! -f "$native/CMakeCache.txt" ]; then
    native=build/play
    ensure_packages "${BUILD_PACKAGES[@]}"
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DBROMMEL_BUILD_TESTS=OFF \
      -DBROMMEL_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$native" -j "$(nproc)" --target brommel-content >/dev/null
  rm -rf "$page/data"
  cp -r "$native/data" "$page/data"
}

build_dependencies
# An earlier layout built in build/web itself; the page folder holds the page alone.
[ ! -f "$page/CMakeCache.txt" ] || rm -rf "$page"
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBROMMEL_BUILD_TESTS=OFF \
  -DBROMMEL_BUILD_BENCH=OFF -DBROMMEL_BUILD_PLAYER=OFF -DBROMMEL_BUILD_DATAGEN=OFF \
  -DBROMMEL_WEB_PAGE_DIR="$PWD/$page" \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY_RELEASE="$prefix/lib/libz.a" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
  -DPNG_LIBRARY_RELEASE="$prefix/lib/libpng.a" -DPNG_LIBRARY="$prefix/lib/libpng.a" >/dev/null
cmake --build "$build" -j "$(nproc)" --target brommel-capture brommel-page
copy_content_pack
# The capture for node beside the page: it reads its .wasm from its own folder.
cp "$build/brommel-capture.js" "$build/brommel-capture.wasm" "$page/"
echo "Built the page in $page/, and $page/brommel-capture.js for node"

case "$command" in
  check) scripts/check-pinned.sh node "$page/brommel-capture.js" ;;
  serve) exec node scripts/web-server.mjs "$page" "$port" ;;
esac
