#!/usr/bin/env bash
# Runs copies of test programs at once beside busy loops, several rounds, and
# counts the runs that passed: the tests must not depend on timing.
#   scripts/stress-tests.sh [copies] [busy loops] [rounds] [program...]
# Defaults: 24 copies, 8 busy loops, 5 rounds, test_core test_editor
# test_platform test_controls test_thesaurus. Needs a build in $TW_BUILD_DIR
# (default build/). Logs of failed runs stay in $TW_STRESS_LOGS.
set -uo pipefail
cd "$(dirname "$0")/.."
COPIES=${1:-24}
BUSY=${2:-8}
ROUNDS=${3:-5}
shift $(( $# < 3 ? $# : 3 ))
PROGRAMS=("$@")
[ ${#PROGRAMS[@]} -eq 0 ] && PROGRAMS=(test_core test_editor test_platform test_controls test_thesaurus)
BUILD=$(cd "${TW_BUILD_DIR:-build}" && pwd)
LOGS=${TW_STRESS_LOGS:-$(mktemp -d /tmp/tw-stress.XXXXXX)}
export QT_QPA_PLATFORM=offscreen TW_SOURCE_DIR=$PWD TW_PROGRAM_DIR=$BUILD/bin
busy=()
for ((b = 0; b < BUSY; ++b)); do
    yes > /dev/null &
    busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null' EXIT
allGood=1
for ((round = 1; round <= ROUNDS; ++round)); do
    declare -A pids=()
    for prog in "${PROGRAMS[@]}"; do
        for ((c = 1; c <= COPIES; ++c)); do
            log="$LOGS/r$round-$prog-$c.log"
            # Each copy in a home and working folder of its own.
            home=$(mktemp -d /tmp/tw-stress-home.XXXXXX)
            (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home \
                "$BUILD/tests/$prog" > "$log" 2>&1; rc=$?; rm -rf "$home"; exit $rc) &
            pids[$!]="$prog $c"
        done
    done
    sleep 1
    load=$(cut -d' ' -f1 /proc/loadavg)
    declare -A passed=() failed=()
    for pid in "${!pids[@]}"; do
        read -r prog c <<< "${pids[$pid]}"
        if wait "$pid"; then
            passed[$prog]=$(( ${passed[$prog]:-0} + 1 ))
            rm -f "$LOGS/r$round-$prog-$c.log"
        else
            failed[$prog]=$(( ${failed[$prog]:-0} + 1 ))
            allGood=0
        fi
    done
    line="round $round (load $load at the start, $(cut -d' ' -f1 /proc/loadavg) at the end):"
    for prog in "${PROGRAMS[@]}"; do
        line+=" $prog ${passed[$prog]:-0}/$COPIES"
    done
    echo "$line"
    unset pids passed failed
done
echo "logs of failed runs: $LOGS"
[ $allGood = 1 ]
