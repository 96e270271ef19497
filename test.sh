#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#   ./test.sh                  everything (benchmarks included) in build/, then every test
#   ./test.sh --sanitize       the whole suite under AddressSanitizer and UndefinedBehavior-
#                              Sanitizer, leak checking on, stopping at the first error
#                              (build-asan/)
#   ./test.sh --fuzz SECONDS   the libFuzzer targets built with clang (build-fuzz/), each run
#                              for SECONDS on a copy of its seed corpus
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
brindle_install_packages "${BRINDLE_RUN_PACKAGES[@]}" "${BRINDLE_TEST_PACKAGES[@]}"
brindle_install_npm_tools

mode=${1:-}
case "$mode" in
"")
  brindle_build -DBRINDLE_TESTS=ON -DBRINDLE_BENCH=ON
  export QT_QPA_PLATFORM=offscreen
  ctest --test-dir "${BRINDLE_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"
  ;;
--sanitize)
  BRINDLE_BUILD_DIR=build-asan brindle_build -DBRINDLE_SANITIZE=ON -DBRINDLE_TESTS=ON -DBRINDLE_BENCH=OFF
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
  ;;
--fuzz)
  seconds=${2:?usage: ./test.sh --fuzz SECONDS}
  # The distribution's default clang (package clang), by the full path CMake keeps, so that
  # a second run finds the same compiler in the cache.
  clangxx=$(command -v clang++) || { echo "clang++ is not installed (package clang)" >&2; exit 1; }
  BRINDLE_BUILD_DIR=build-fuzz brindle_build -DCMAKE_CXX_COMPILER="$clangxx" -DBRINDLE_FUZZ=ON \
    -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  pids=()
  while read -r target; do
    [ -n "$target" ] || continue
    work=build-fuzz/corpus/$target
    mkdir -p "$work" build-fuzz/findings/"$target"
    cp -n tests/fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
    echo "fuzzing $target for $seconds s"
    build-fuzz/tests/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/findings/"$target"/ "$work" \
      >build-fuzz/"$target".log 2>&1 &
    pids+=($!)
  done <build-fuzz/fuzz_targets.txt
  status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  while read -r target; do
    [ -n "$target" ] || continue
    echo "$target: $(grep -h 'stat::number_of_executed_units' build-fuzz/"$target".log |
      awk '{print $2}') runs, $(find build-fuzz/corpus/"$target" -type f | wc -l) in corpus"
  done <build-fuzz/fuzz_targets.txt
  if [ "$status" -ne 0 ]; then
    echo "A fuzz target found a fault: see build-fuzz/*.log and build-fuzz/findings/"
    tail -n 40 build-fuzz/*.log
  fi
  exit "$status"
  ;;
*)
  echo "usage: ./test.sh [--sanitize | --fuzz SECONDS]" >&2
  exit 2
  ;;
esac
