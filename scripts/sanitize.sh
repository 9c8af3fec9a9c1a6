#!/usr/bin/env bash
# Builds the whole project and its tests with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer in build/asan and runs every test. clang's
# undefined-behaviour checks include float-to-integer conversions whose value
# does not fit (float-cast-overflow), which gcc's lack. Any sanitizer report
# (a bad read or write, a leak, undefined behaviour) ends the test that hit it
# with a failure. Only the tests listed below are skipped: those that cannot
# run under the sanitizers and one that would find nothing new there. The benchmarks are not built: timing a sanitizer
# build tells nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
build=build/asan
sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBROMMEL_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitize -fno-omit-frame-pointer -g" \
  -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer -g" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
# Set before the build, which runs the test lister and the content generator.
# Leaks are reported at exit (scripts/lsan.supp lists the system libraries
# whose caches are not); a use after return is looked for too. No data
# file may make a reader ask for a huge block: one allocation above 1 GiB
# aborts (the largest buffers are globals, and no test needs that much).
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:max_allocation_size_mb=1024"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
cmake --build "$build" -j "$(nproc)"

# Tests left out under the sanitizers, with the reason for each:
# - player_window checks real-time behaviour of the player (screenshots that
#   match the frame of the clock's time within 300 ms, an exit within one
#   second of Esc), which a build two to three times slower cannot keep.
# - soak_capture checks that resident memory stays flat over 30 minutes of
#   frames; under AddressSanitizer the allocator's own quarantine and shadow
#   memory grow, so the figure says nothing about the program.
# - bad_data_player feeds damaged sound files to the system's audio and
#   display libraries and stops the player with SIGINT; their caches show up
#   as leaks at that exit. The same files go through the project's own
#   readers under the sanitizers in bad_data_capture.
# - content_pack_generator runs the generator twice more to compare the bytes
#   it writes; the build above already ran the sanitized generator once to
#   make the pack every other test reads, and the plain run checks that its
#   output never changes, so the repeat finds nothing new at a minute and a
#   half of the machine's time.
not_under_sanitizers=(player_window soak_capture bad_data_player content_pack_generator)
echo "Not run under the sanitizers (see scripts/sanitize.sh): ${not_under_sanitizers[*]}" >&2
skip=$(IFS='|'; echo "^(${not_under_sanitizers[*]})\$")
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E "$skip"
