#!/usr/bin/env bash
# Runs the program's random walks over the demo folder under AddressSanitizer
# and UndefinedBehaviorSanitizer, more of them than the test command does:
#   random-walk.sh [SEEDS] [STEPS] [JOBS]
# SEEDS as "1-200" or "7,12,30-40" (default 1-50), each walked at 480x640 and
# at 240x320; STEPS a walk (default 300); JOBS side by side (default: the
# cores). Uses the test command's sanitizer build, build-asan, making its
# program tests first. A failed walk prints its seed, how to play it again and
# where its steps are kept; the run ends with "walks: N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-1-50}
steps=${2:-300}
jobs=${3:-$(nproc)}

if [ ! -f build-asan/CMakeCache.txt ]; then
    echo "build-asan is not configured: run scripts/test-all.sh once" >&2
    exit 1
fi
cmake --build build-asan -j "$jobs" --target app_tests >/dev/null

export NIMBREL_WALK_SEEDS=$seeds NIMBREL_WALK_STEPS=$steps GTEST_FILTER='RandomWalks/*'
# Each walk has a time limit of its own; a shard of many walks takes as long as they do.
export NIMBREL_TEST_TIMEOUT=${NIMBREL_TEST_TIMEOUT:-0}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Twice as many shards as cores: a walk spends much of its time in pauses,
# waiting for the outside events it plays.
shards=$((jobs * 2))
results=$(mktemp)
started=$SECONDS
for ((index = 0; index < shards; index++)); do
    echo "build-asan/tests/app_tests $index $shards"
done | xargs -P "$shards" -n 3 bash scripts/run-test-shard.sh | tee "$results"
counts=$(awk '/ shard [0-9]+\/[0-9]+: [0-9]+ passed, [0-9]+ failed$/ { p += $(NF - 3); f += $(NF - 1) } END { print p + 0, f + 0 }' "$results")
rm -f "$results"
read -r passed failed <<<"$counts"
echo "walks: $passed passed, $failed failed ($((SECONDS - started)) s)"
[ "$failed" -eq 0 ]
