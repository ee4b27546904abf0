#!/usr/bin/env bash
# Builds and runs every test: the whole suite under ASan+UBSan, then the threaded suites under
# TSan, then the program-running tests (label e2e) again in the optimised build, then a short run
# of each reply-decoder fuzzer where clang is present.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# The program-running tests mostly wait on the program they run (on two cores the optimised build's
# kept them a quarter busy): more of them run at once than there are cores. The ASan+UBSan run
# mixes them with suites that keep a core busy, so it adds half as many.
asan_jobs=$((jobs * 3 / 2))
e2e_jobs=$((jobs * 2))
# The cache keys on paths relative to the checkout, so clones in other folders share it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every build compiles its folders in batches of source files (a unity build): the standard and
# JSON headers are parsed once per batch instead of once per file, about three times less work.
unity=-DCMAKE_UNITY_BUILD=ON

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=address "$unity"
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$asan_jobs" | tee build/asan/ctest-summary.log

# Only the binaries labelled tsan (those that cross threads) are built and run under TSan.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=thread "$unity"
cmake --build build/tsan -j "$jobs" --target tsan_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tsan.supp" \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L tsan | tee build/tsan/ctest-summary.log

# The optimised build the README names for benchmarks must build too (built, not run). It also
# runs the tests that run the program (label e2e): a test that passes only in a slow build fails here.
bench_targets=$(sed -n 's/^ *add_executable(\(bench_[A-Za-z0-9_]*\).*/\1/p' bench/CMakeLists.txt)
e2e_targets=$(sed -n 's/^ *lumora_test(\([A-Za-z0-9_]*\).*/\1/p' tests/e2e/CMakeLists.txt)
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_TESTS=ON -DLUMORA_BUILD_BENCH=ON "$unity"
# shellcheck disable=SC2086
cmake --build build/bench -j "$jobs" --target lumora $bench_targets $e2e_targets
ctest --test-dir build/bench --output-on-failure -j "$e2e_jobs" -L e2e | tee build/bench/ctest-summary.log

if command -v clang++ >/dev/null 2>&1 && [ -f fuzz/CMakeLists.txt ]; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DLUMORA_BUILD_FUZZ=ON -DLUMORA_BUILD_TESTS=OFF "$unity"
  cmake --build build/fuzz -j "$jobs" --target fuzz_config fuzz_download fuzz_search
  # Each fuzzer keeps one core busy for its 15 s: as many run at once as there are cores.
  run_fuzzer() {
    local f=$1 name corpus work
    name=$(basename "$f")
    corpus="fuzz/corpus/${name#fuzz_}"
    # The dictionary brings the replies' keys, escapes and deep nesting.
    local args=(-max_total_time=15 -print_final_stats=0 -dict=fuzz/json.dict)
    # Work on a copy so the run does not add files to the tracked seeds.
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    if ! "$f" "${args[@]}" "$work" >"build/fuzz/$name.log" 2>&1; then
      tail -40 "build/fuzz/$name.log"
      rm -rf "$work"
      return 1
    fi
    rm -rf "$work"
    echo "fuzz: $name ran 15 s, no failure"
  }
  pids=()
  for f in build/fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    run_fuzzer "$f" &
    pids+=("$!")
    if [ "${#pids[@]}" -ge "$jobs" ]; then
      for pid in "${pids[@]}"; do wait "$pid"; done
      pids=()
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
fi

# Every CTest run passed (any failure stopped the script above): one closing line for the whole run,
# counting GoogleTest's cases (a suite runs many in one CTest test) from the runs' logs.
ran=$(cat build/asan/Testing/Temporary/LastTest.log build/tsan/Testing/Temporary/LastTest.log \
  build/bench/Testing/Temporary/LastTest.log \
  | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' \
  | awk '{n += $1} END {print n + 0}')
echo "tests: $ran passed, 0 failed"
