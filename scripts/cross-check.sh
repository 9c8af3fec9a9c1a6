#!/usr/bin/env bash
# Cross-compiles brommel-capture for ARM64 (aarch64) Linux with Debian's cross
# compiler, into build/aarch64, and checks its CRC lines over the pinned
# schedule against tests/pinned, run under qemu-user
# (scripts/check-pinned.sh): the build a processor without SSE2 and without
# the x87 long double gets (the plain paths and the software Extended), on a
# real non-x86 instruction set. A one-off check for a machine without an
# ARM64 processor, slow under emulation; not part of scripts/test.sh or CI.
# Installs what it needs, adding the arm64 architecture to dpkg for
# libpng-dev:arm64 and zlib1g-dev:arm64.
#
# Usage: scripts/cross-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "Adding the arm64 architecture to dpkg" >&2
  $sudo dpkg --add-architecture arm64
  # ensure_packages updates the package lists only when a package is missing.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
fi
ensure_packages "${BUILD_PACKAGES[@]}" g++-aarch64-linux-gnu qemu-user libpng-dev:arm64 \
  zlib1g-dev:arm64

# The C++ run-time libraries linked in, so that the program needs only the
# C library, libpng and zlib of the arm64 packages at run time.
build=build/aarch64
PKG_CONFIG_LIBDIR=/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Linux \
  -DCMAKE_SYSTEM_PROCESSOR=aarch64 -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc \
  -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ \
  "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc" -DBROMMEL_BUILD_TESTS=OFF \
  -DBROMMEL_BUILD_BENCH=OFF -DBROMMEL_BUILD_PLAYER=OFF -DBROMMEL_BUILD_DATAGEN=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target brommel-capture
scripts/check-pinned.sh --simd plain qemu-aarch64 "$build/tools/brommel-capture"
