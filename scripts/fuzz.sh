#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz, and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 20] [target ...]
# Each target starts from a scratch copy of its seed corpus (fuzz/corpus/), so
# the checked-in corpus stays as it is. Exits non-zero when any target finds
# a crash, a leak or a time-out, and prints the reproducer's path; run the
# reproducer again with: build/fuzz/fuzz/<Target> <reproducer>. Once the
# fault is fixed, save the reproducer in fuzz/corpus/<Target>/: scripts/test.sh
# replays every file there (the tests fuzz_replay_<Target>).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true

bash scripts/install-deps.sh test
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=address,undefined -DUPLOADER_FUZZ=ON \
  -DUPLOADER_BUILD_UI=OFF -DUPLOADER_BUILD_TESTS=OFF
cmake --build "$build" -j 2

# Target and the longest input worth trying: a request head or a descriptor
# holds some kilobytes; single values far less.
targets=(
  UrlDecodeFuzz:4096
  SplitUriFuzz:4096
  DecodeParamsFuzz:4096
  HeaderListFuzz:16384
  CookieFuzz:4096
  Base64DecodeFuzz:4096
  HttpDateFuzz:256
  RequestDecodingFuzz:16384
  JADinfoFuzz:8192
  DescriptorRewriteFuzz:8192
  HttpServerFuzz:20000
)
if [ $# -gt 0 ]; then
  chosen=()
  for entry in "${targets[@]}"; do
    for name in "$@"; do
      [ "${entry%%:*}" = "$name" ] && chosen+=("$entry")
    done
  done
  targets=("${chosen[@]}")
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
failed=()
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  max_len=${entry##*:}
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/logs/$target.log
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  cp fuzz/corpus/"$target"/* "$corpus"/
  echo "== $target: $seconds s, inputs up to $max_len bytes"
  status=0
  "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  grep -E '#[0-9]+.*(DONE|pulse|NEW|REDUCE).*cov:' "$log" | tail -n 1 || true
  reproducers=$(find "$artifacts" -type f | sort)
  if [ "$status" -ne 0 ] || [ -n "$reproducers" ]; then
    tail -n 60 "$log"
    echo "!! $target found a fault (exit $status); log: $log"
    for file in $reproducers; do
      echo "!! reproducer: $file"
    done
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "Fuzzing found no faults (${#targets[@]} targets, $seconds s each)."
