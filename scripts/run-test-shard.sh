#!/usr/bin/env bash
# Runs one shard of one GoogleTest executable in its own folder (as CTest
# would) and prints "<name> shard I/N: P passed, F failed", followed by the
# end of its output when anything failed. A run that ends early (a sanitizer
# report, a crash, the time limit) counts the test it was in as failed.
set -uo pipefail
executable=$1
index=$2
total=$3
name=$(basename "$executable")
log=$(mktemp)
(cd "$(dirname "$executable")" && GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index GTEST_COLOR=no \
    timeout "${NIMBREL_TEST_TIMEOUT:-900}" "./$name") >"$log" 2>&1
code=$?
passed=$(grep -c '^\[       OK \]' "$log")
failed=$(grep -cE '^\[  FAILED  \] .*\([0-9]+ ms\)$' "$log")
if [ "$code" -ne 0 ] && [ "$failed" -eq 0 ]; then
    failed=1
fi
echo "$name shard $((index + 1))/$total: $passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then
    echo "--- $name shard $((index + 1))/$total (exit code $code), end of its output:"
    tail -150 "$log"
    echo "---"
fi
rm -f "$log"
