#!/usr/bin/env bash
# Builds the whole project and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/asan and runs every test. Any sanitizer
# report (a bad read or write, a leak, undefined behaviour) ends the test that
# hit it with a failure. A test that cannot run under the sanitizers carries
# the CTest label not_under_asan, with the reason beside it; those alone are
# skipped, and listed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build=build/asan
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$sanitize -fno-omit-frame-pointer -g" \
  -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer -g" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j "$(nproc)"

# Leaks are reported at exit; a use after return is looked for too. No data
# file may make a reader ask for a huge block: one allocation above 1 GiB
# aborts (the largest buffers are globals, and no test needs that much).
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:max_allocation_size_mb=1024"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
skipped=$(ctest --test-dir "$build" -N -L not_under_asan | grep -E '^ *Test +#' || true)
if [ -n "$skipped" ]; then
  echo "Not run under the sanitizers (see the label not_under_asan for why):" >&2
  echo "$skipped" >&2
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE not_under_asan
