#!/usr/bin/env bash
# Builds the whole suite (tests, programs, benchmarks, examples) with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan and runs it
# with leak detection; then builds the programs of the tests labelled
# "threads" with ThreadSanitizer into build-tsan and runs those tests again.
# Any report fails the run. The optimised build of scripts/run.sh stays in
# ./build, unsanitized. Fuzzing proper is scripts/fuzz.sh; here each fuzz
# target's corpus is replayed as an ordinary test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The compiler cache (when installed) keys objects by paths below the tree, so
# clean clones in other folders reuse them.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
bash scripts/deps.sh
jobs=$(nproc)
root=$PWD
export QT_QPA_PLATFORM=offscreen
# Debug at -O1: quick to build, and the sanitized tests run several times
# faster than at -O0.
flags=(-G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DZYNTRA_WERROR=ON)

# Every C++ file in the repository's format (.clang-format).
echo "== format check"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan "${flags[@]}" -DZYNTRA_SANITIZE=address,undefined >/dev/null
cmake --build build-asan --parallel "$jobs"
echo "== the whole suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer"
(cd build-asan && ctest --output-on-failure --parallel "$jobs" --timeout 600)

# The programs behind the tests labelled "threads", as the sanitized run
# (which listed every case) names them.
(cd build-asan && ctest -L threads --show-only=json-v1) >build-asan/threads.json
mapfile -t targets < <(cmake -DLIST="$root/build-asan/threads.json" -P scripts/sanitizer/test_programs.cmake 2>&1)
if [ ${#targets[@]} -eq 0 ]; then
  echo "== no tests labelled threads"
  exit 0
fi
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizer/tsan.supp
cmake -S . -B build-tsan "${flags[@]}" -DZYNTRA_SANITIZE=thread \
  -DZYNTRA_BUILD_BENCH=OFF -DZYNTRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build-tsan --parallel "$jobs" --target "${targets[@]}"
echo "== tests labelled threads under ThreadSanitizer: ${targets[*]}"
(cd build-tsan && ctest -L threads --output-on-failure --parallel "$jobs" --timeout 600)
