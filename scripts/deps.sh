# Installs the Debian packages a command needs, quietly and only when one is
# missing. Usage: source this file, then: ensure_packages pkg...
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null || return 1
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null || return 1
}

# What building the programs and the content pack needs.
BUILD_PACKAGES=(build-essential cmake pkg-config libpng-dev zlib1g-dev libsdl2-dev
  libsdl2-mixer-dev libcairo2-dev libmp3lame-dev fonts-dejavu-core)
# What the tests need on top: the test and benchmark libraries, a virtual
# display with input, window lists and screenshots for the player test (and
# the X fonts its message box draws with), FFmpeg and sox to check captured
# video and sound, and GNU time to measure the memory of a run.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-apps x11-utils
  xfonts-base imagemagick ffmpeg sox libsox-fmt-mp3 time)
# clang with its sanitizer runtimes and libFuzzer: the sanitizer build of the
# tests (scripts/sanitize.sh) and the reader fuzz targets (scripts/fuzz.sh).
CLANG_PACKAGES=(clang libclang-rt-14-dev)
FUZZ_PACKAGES=("${CLANG_PACKAGES[@]}")
# What the WebAssembly build needs (scripts/web.sh): Debian's emscripten, the
# parser its JavaScript optimiser loads, node to run the result, and
# dpkg-source to unpack the Debian sources of libpng and zlib it builds them
# from (the -dev packages tell it which versions).
WEB_PACKAGES=(emscripten node-acorn nodejs cmake dpkg-dev libpng-dev zlib1g-dev)
# What the web page's tests need: Debian's Chromium, driven headless by
# puppeteer-core from the npm registry (scripts/web-test.sh).
WEB_TEST_PACKAGES=(chromium nodejs)

# npm comes with some builds of nodejs and is a package of its own in others.
ensure_npm() {
  command -v npm >/dev/null && return 0
  ensure_packages npm
}
