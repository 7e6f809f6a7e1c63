#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer (and the
# address and undefined-behaviour sanitizers) into build-fuzz and runs each
# for a while, starting from its corpus in the repository.
#   bash scripts/fuzz.sh [SECONDS_EACH] [TARGET...]     (default 60, all)
# Inputs the engine found new are kept in build-fuzz/corpus/NAME; a finding
# stops its target with the crashing input in build-fuzz/findings/, and the
# script ends with a failure after trying the others. Copy a finding into
# tests/fuzz/corpus/NAME once it is mended, so the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

# clang, and libFuzzer's runtime with clang's runtime libraries: needed here
# only, so not installed for the test run.
bash scripts/deps.sh clang libclang-rt-14-dev

root=$PWD
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  mapfile -t targets < <(find tests/fuzz -maxdepth 1 -name '*_fuzz.cpp' -printf '%f\n' | sed 's/_fuzz\.cpp$//' | sort)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
  -DZYNTRA_SANITIZE=address,undefined -DZYNTRA_FUZZ=ON -DZYNTRA_BUILD_BENCH=OFF -DZYNTRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-fuzz/findings
failed=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "== $t for ${seconds}s"
  if ! (cd build-fuzz/findings &&
        "$root/build-fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
          -print_final_stats=1 -artifact_prefix="$t-" \
          "$root/build-fuzz/corpus/$t" "$root/tests/fuzz/corpus/$t" 2>"$t.log"); then
    failed+=("$t")
    tail -40 "build-fuzz/findings/$t.log"
  fi
  grep -E '^stat::number_of_executed_units|^Done|^#[0-9]+.*DONE' "build-fuzz/findings/$t.log" | tail -2 || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (inputs in build-fuzz/findings)"
  exit 1
fi
echo "no findings"
