#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh

jobs=$(nproc)
export NIMBREL_FUZZ_SECONDS=${NIMBREL_FUZZ_SECONDS:-15}
passed=0
failed=0

run_ctest() {
    local build=$1 log
    log=$(mktemp)
    if (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) 2>&1 | tee "$log"; then :; fi
    local line
    line=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" | tail -1 || true)
    rm -f "$log"
    if [ -z "$line" ]; then
        echo "no test summary from $build"
        failed=$((failed + 1))
        return
    fi
    local bad total
    bad=$(echo "$line" | sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\2/')
    passed=$((passed + total - bad))
    failed=$((failed + bad))
}

echo "== normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
run_ctest build

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DNIMBREL_SANITIZE=ON -DNIMBREL_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest build-sanitize

echo "== fuzz targets (${NIMBREL_FUZZ_SECONDS}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
# The targets run side by side, one a core.
results=$(mktemp)
ls build-fuzz/tests/fuzz/fuzz_* | xargs -P "$jobs" -n 1 bash scripts/run-fuzz-target.sh | tee "$results"
passed=$((passed + $(grep -c ': ok$' "$results" || true)))
failed=$((failed + $(grep -c ': FAILED$' "$results" || true)))
rm -f "$results"

echo "all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
