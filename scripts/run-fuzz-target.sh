#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from its seeds (tests/fuzz/corpus/<name>/)
# and prints "<target>: ok" or "<target>: FAILED" with the end of its output.
set -uo pipefail
target=$1
seconds=${NIMBREL_FUZZ_SECONDS:-15}
name=$(basename "$target")
corpus=$(mktemp -d)
seeds=tests/fuzz/corpus/${name#fuzz_}
[ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
if "$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "-artifact_prefix=$(dirname "$target")/$name-" >"$corpus.log" 2>&1; then
    echo "$name: ok"
else
    echo "$name: FAILED"
    tail -40 "$corpus.log"
fi
rm -rf "$corpus" "$corpus.log"
