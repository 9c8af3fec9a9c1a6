#!/usr/bin/env bash
# Builds the reader fuzz targets with clang (libFuzzer with the address and
# undefined-behaviour sanitizers) in build/fuzz and runs each one for N
# seconds (default 30; as many side by side as there are processors) from its
# seed corpus in fuzz/corpus/<target>. Any
# crash, sanitizer report, leak, time-out, single allocation above 64 MB (the
# largest a reader needs is a 5 MB decoded picture) or broken reader invariant
# fails the script; the input that caused it is kept in build/fuzz/artifacts/<target>/.
# New inputs the fuzzer finds go to build/fuzz/corpus/<target>, not to the
# committed seeds.
# Usage: scripts/fuzz.sh [--seconds N] [TARGET...]   (targets: png mesh raw map
# object camera weights; all by default)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --seconds=*) seconds="${1#--seconds=}"; shift ;;
    -h | --help) sed -n '2,12p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] && targets=(png mesh raw map object camera weights)

# Longest input per format: room for a picture of the largest size once
# compressed, and for a few hundred text records.
declare -A max_len=([png]=16384 [mesh]=8192 [raw]=8192 [map]=8192 [object]=8192 [camera]=4096
  [weights]=4096)
declare -A dict=([png]=fuzz/png.dict [mesh]=fuzz/text.dict [raw]=fuzz/text.dict
  [map]=fuzz/text.dict [object]=fuzz/text.dict [camera]=fuzz/text.dict [weights]=fuzz/text.dict)
for target in "${targets[@]}"; do
  if [ -z "${max_len[$target]:-}" ]; then
    echo "fuzz.sh: no fuzz target '$target'" >&2
    exit 2
  fi
done

source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DBROMMEL_BUILD_FUZZ=ON -DBROMMEL_BUILD_TESTS=OFF \
  -DBROMMEL_BUILD_BENCH=OFF -DBROMMEL_BUILD_PLAYER=OFF -DBROMMEL_BUILD_DATAGEN=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/brommel_fuzz_}"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# fuzz_target TARGET: fuzzes one reader for the given time; its exit status
# goes to $build/fuzz-TARGET.status.
fuzz_target() {
  local target=$1
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target"
  local log="$build/fuzz-$target.log" status=0 start=$SECONDS
  mkdir -p "$corpus" "$artifacts"
  "$build/fuzz/brommel_fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=64 -print_final_stats=1 -dict="${dict[$target]}" \
    -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$build/fuzz-$target.status"
}

# The readers are fuzzed side by side, one per processor: each still gets
# its full time.
parallel="$(nproc)"
rm -f "$build"/fuzz-*.status
for ((i = 0; i < ${#targets[@]}; i += parallel)); do
  for target in "${targets[@]:i:parallel}"; do
    echo "== fuzz $target for ${seconds}s" >&2
    fuzz_target "$target" &
  done
  wait
done

failed=()
summary=()
for target in "${targets[@]}"; do
  log="$build/fuzz-$target.log"
  status=1 elapsed=?
  if [ -f "$build/fuzz-$target.status" ]; then
    read -r status elapsed <"$build/fuzz-$target.status"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  if [ "$status" -eq 0 ]; then
    result="ok"
  else
    result="FAILED (exit $status)"
    failed+=("$target")
    echo "-- $target failed; the end of its log ($log):" >&2
    tail -n 60 "$log" >&2
  fi
  summary+=("$(printf '%-8s %12s runs %6ss  %-22s %s' "$target" "${runs:-?}" "$elapsed" \
    "${coverage:-}" "$result")")
done

printf '%s\n' "${summary[@]}"
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
