#!/usr/bin/env bash
# What the program costs while nobody touches it: starts `nimbrel` in an SDL
# window on a virtual X display (xvfb-run), on a copy of the demo folder with
# generated contacts, lets it settle, then reads for SECONDS seconds how much
# processor time the whole process used and how often each of its threads
# woke up (voluntary context switches: every wait that ended).
#
#   bash scripts/idle-cost.sh [BUILD_FOLDER] [SECONDS]     (default: build 10)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
seconds=${2:-10}
program=$build/nimbrel
[ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }

if [ "${NIMBREL_IDLE_INNER:-}" != 1 ]; then
    NIMBREL_IDLE_INNER=1 exec xvfb-run -a -s "-screen 0 800x800x24 -nolisten tcp" bash "$0" "$build" "$seconds"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp demo/english.lang.ini demo/settings.ini demo/usersetting.ini "$home"/
"$build"/tools/make-theme/make-theme demo/theme "$home/Dream.zip" >/dev/null
if [ -x "$build"/tools/contacts/contacts ]; then
    NIMBREL_HOME="$home" "$build"/tools/contacts/contacts generate 200 --seed 7 >/dev/null
fi

# Processor time of every thread of a process, in nanoseconds.
cpu_ns() {
    local total=0 task
    for task in /proc/"$1"/task/*; do
        total=$((total + $(cut -d' ' -f1 "$task"/schedstat 2>/dev/null || echo 0)))
    done
    echo "$total"
}

# "TID NAME WAKE-UPS PROCESSOR-NS" for each thread.
wakeups() {
    local task
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s %s\n' "${task##*/}" "$(cat "$task"/comm)" \
            "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task"/status)" "$(cut -d' ' -f1 "$task"/schedstat)"
    done
}

measure() {
    NIMBREL_HOME="$home" NIMBREL_BACKEND=sdl "$program" &
    local pid=$!
    # Loading the contacts and the first paints are not idle time.
    sleep 4
    local cpu_before wake_before cpu_after
    cpu_before=$(cpu_ns "$pid")
    wake_before=$(wakeups "$pid")
    sleep "$seconds"
    cpu_after=$(cpu_ns "$pid")
    local wake_after
    wake_after=$(wakeups "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v ns=$((cpu_after - cpu_before)) -v s="$seconds" \
        'BEGIN { printf "processor time over %d s: %.4f s\n", s, ns / 1e9 }'
    join <(echo "$wake_before" | sort) <(echo "$wake_after" | sort) |
        awk -v s="$seconds" -v main="$pid" '{
            printf "thread %s%s (%s): %.1f wake-ups a second, %.4f s of processor\n", $1, ($1 == main ? " main" : ""), $2, ($6 - $3) / s, ($7 - $4) / 1e9
        }'
}

measure
