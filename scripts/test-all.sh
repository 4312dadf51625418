#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under
# AddressSanitizer with UndefinedBehaviorSanitizer, each fuzz target briefly,
# then the tests under ThreadSanitizer. Ends with "all: N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh

jobs=$(nproc)
started=$SECONDS
export NIMBREL_FUZZ_SECONDS=${NIMBREL_FUZZ_SECONDS:-4}
passed=0
failed=0
timings=()
step=""
step_started=0
step_cpu=0

# Processor seconds (user and system) of everything this script has waited
# for; `times` runs in this shell, as a forked one would know no children.
times_file=$(mktemp)
cpu_now=0
measure_cpu() {
    times >"$times_file"
    cpu_now=$(tail -1 "$times_file" | awk '{ split($1, u, "m"); split($2, s, "m"); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
}

free_mib() {
    df -Pm . | awk 'NR == 2 { print $4 }'
}

begin_step() {
    step=$1
    step_started=$SECONDS
    measure_cpu
    step_cpu=$cpu_now
    echo "== $step ($(free_mib) MiB free on disk)"
}

# The generator, compiler cache, flags and build type, shared with the demo.
source scripts/build-settings.sh

# Every build compiles each target's sources a batch at a time (a unity
# build: their headers and templates are compiled once a batch). Where
# two sources of one target give file-local names alike, the batch fails
# though each file compiles: the build is then made again file by file, which
# costs time but fails nothing, and the end of the run names it.
unity_fallbacks=()
build_in_batches() {
    local build=$1
    shift
    if cmake --build "$build" -j "$jobs" --target "$@"; then
        return
    fi
    echo "== the unity build of $build failed; building it again file by file"
    unity_fallbacks+=("$build")
    cmake -S . -B "$build" -DCMAKE_UNITY_BUILD=OFF >/dev/null
    cmake --build "$build" -j "$jobs" --target "$@"
}

# The three builds take about 2 GiB side by side. Where the disk runs short
# (below NIMBREL_TIDY_BELOW_MIB, 4 GiB unless set), a build's objects go once
# its step is done (its programs stay, to run a failed test again); a later
# run then builds it afresh.
tidy_if_short() {
    local build=$1
    if [ "$(free_mib)" -lt "${NIMBREL_TIDY_BELOW_MIB:-4096}" ]; then
        echo "$(free_mib) MiB free on disk: removing the objects of $build"
        find "$build" \( -name '*.o' -o -name '*.pch' -o -name '*.gch' \) -delete
    fi
}

end_step() {
    measure_cpu
    timings+=("$step: $((SECONDS - step_started)) s, processor $((cpu_now - step_cpu)) s")
}

# The normal build's tests run under CTest, one process a test. Starting a
# test's process and waiting on its files leaves a core idle as often as not,
# so twice as many run as there are cores.
run_ctest() {
    local build=$1 log
    log=$(mktemp)
    if (cd "$build" && ctest --output-on-failure -j "$((jobs * 2))" --timeout 600) 2>&1 | tee "$log"; then :; fi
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

# Under a sanitizer, starting a process costs more than most tests: every test
# executable runs whole, split into one shard a core, the largest executables
# first so that no long shard starts last. Twice as many shards run side by
# side as there are cores, as a shard waiting on a program it started or on a
# timeout leaves its core idle.
run_shards() {
    local build=$1 results executable index
    results=$(mktemp)
    for executable in $(ls -S "$build"/tests/*_tests); do
        for ((index = 0; index < jobs; index++)); do
            echo "$executable $index $jobs"
        done
    done | xargs -P "$((jobs * 2))" -n 3 bash scripts/run-test-shard.sh | tee "$results"
    local counts
    counts=$(awk '/ shard [0-9]+\/[0-9]+: [0-9]+ passed, [0-9]+ failed$/ { p += $(NF - 3); f += $(NF - 1); n++ }
        END { print p + 0, f + 0, n + 0 }' "$results")
    rm -f "$results"
    read -r shard_passed shard_failed shards <<<"$counts"
    if [ "$shards" -eq 0 ]; then
        echo "no tests ran in $build"
        failed=$((failed + 1))
        return
    fi
    passed=$((passed + shard_passed))
    failed=$((failed + shard_failed))
}

# The sanitizer builds: clang, which compiles them faster than gcc and checks
# the code with a second compiler; a little optimisation for speed and line
# tables only, which is all a report needs to name file and line. The
# AddressSanitizer build also carries the fuzzing instrumentation, so the same
# objects serve the tests and the fuzz targets. These builds make only what
# their step runs: the test executables with the programs their tests start,
# and the fuzz targets; the tests' own code is compiled unoptimised.
lean_flags="-O1 -gline-tables-only"
sanitizer_build=(-DCMAKE_BUILD_TYPE=Debug -DNIMBREL_BENCH=OFF -DCMAKE_UNITY_BUILD=ON -DNIMBREL_TESTS_OPTIMIZATION=-O0
    "-DCMAKE_C_FLAGS_DEBUG=$lean_flags" "-DCMAKE_CXX_FLAGS_DEBUG=$lean_flags")

# No include runs up the layers (scripts/check-layers.sh names any that does):
# a quick look at the sources, before any build.
begin_step "layer check"
if bash scripts/check-layers.sh; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi
end_step

begin_step "normal build"
configure build "${normal_build[@]}"
build_in_batches build all
end_step
begin_step "normal tests"
run_ctest build
end_step
tidy_if_short build

begin_step "AddressSanitizer and UndefinedBehaviorSanitizer build, with the fuzz targets"
CC=clang CXX=clang++ configure build-asan -DNIMBREL_SANITIZE=ON -DNIMBREL_FUZZ=ON "${sanitizer_build[@]}"
build_in_batches build-asan test_programs fuzz_targets
end_step
begin_step "AddressSanitizer and UndefinedBehaviorSanitizer tests"
# halt_on_error: a test stops at its first undefined behaviour (the build,
# which also serves the fuzz targets, would let it go on).
# detect_stack_use_after_return: a pointer kept to a local that has gone is caught.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_shards build-asan
end_step

begin_step "fuzz targets (${NIMBREL_FUZZ_SECONDS}s each)"
# The targets run side by side, one a core. Undefined behaviour stops a target
# as a crash does, so it fails the step and leaves its input beside the target.
results=$(mktemp)
ls build-asan/tests/fuzz/fuzz_* | UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 xargs -P "$jobs" -n 1 bash scripts/run-fuzz-target.sh | tee "$results"
passed=$((passed + $(grep -c ': ok$' "$results" || true)))
failed=$((failed + $(grep -c ': FAILED$' "$results" || true)))
rm -f "$results"
end_step
tidy_if_short build-asan

begin_step "ThreadSanitizer build"
CC=clang CXX=clang++ configure build-tsan -DNIMBREL_TSAN=ON "${sanitizer_build[@]}"
build_in_batches build-tsan test_programs
end_step
begin_step "ThreadSanitizer tests"
TSAN_OPTIONS=second_deadlock_stack=1 run_shards build-tsan
end_step
tidy_if_short build-tsan

measure_cpu
timings+=("total: $((SECONDS - started)) s, processor $cpu_now s")
rm -f "$times_file"
echo "== times"
printf '%s\n' "${timings[@]}"
for build in "${unity_fallbacks[@]}"; do
    echo "note: the unity build of $build failed and was made file by file; give the clashing file-local names of its log their own"
done
echo "all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
