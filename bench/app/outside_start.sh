#!/usr/bin/env bash
# The start of the program as a user waits for it, watched wholly from outside
# the program (no timing code of its own runs: TW_STARTUP_TIMINGS is unset in
# every measured start), beside a bare Qt Widgets window started the same way
# in the same run. A measuring tool run by hand, not by the test suite:
#
#   bench/app/outside_start.sh [options] PROGRAM [PROGRAM...]
#     --floor FILE     the bare window (default: build/bench/bare_window)
#     --project FILE   start each program on this project (a copy of it in the
#                      run's home folder; default: no project)
#     --runs N         starts of each (default 7); the figures are medians
#     --memory         also wait, after the map, until the process has gone
#                      idle (under 20 ms of CPU in 2 s) and read its memory
#     --wm             run a window manager (openbox) on the X server
#     --fresh-home     a new, unused home folder for every start (else one
#                      home, used once by each program with a project open
#                      and closed as the user closes the window)
#
# It starts an X server of its own (Xvfb), and watches the server's map
# events with xev on the root window: the time of a start is from just
# before the fork to the moment the map event of the process's first normal
# window (not a menu or tip, _NET_WM_PID the process) was read. The programs
# alternate, the floor first in each round, each start ended (SIGKILL) once
# measured; the machine's load is printed before and after.
#
# Memory (--memory): VmHWM of /proc/PID/status is the peak of the resident
# memory as the kernel counts it, file-backed pages (the libraries, a mapped
# file) with the anonymous ones; RssAnon and RssFile split what is resident
# at the end, and AnonHugePages of smaps_rollup says how much of it is in
# 2 MB pages.
#
# xdotool's "search --sync" looks again only every half second, so a start
# timed with it is rounded up to the next of its looks: fine for a minute's
# wait, not for starts of a few hundred milliseconds. Here each map event is
# read as the server sends it.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
floor="$here/build/bench/bare_window"
project=""
runs=7
memory=0
wm=0
freshHome=0
programs=()
while (($#)); do
    case "$1" in
    --floor) floor=$2; shift 2 ;;
    --project) project=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --memory) memory=1; shift ;;
    --wm) wm=1; shift ;;
    --fresh-home) freshHome=1; shift ;;
    -h | --help) sed -n '2,23p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) programs+=("$(readlink -f "$1")"); shift ;;
    esac
done
((${#programs[@]})) || { echo "usage: $0 [options] PROGRAM [PROGRAM...]" >&2; exit 2; }
floor=$(readlink -f "$floor")
for p in "$floor" "${programs[@]}"; do
    [[ -x $p ]] || { echo "not a program: $p" >&2; exit 2; }
done
for tool in Xvfb xev xprop stdbuf; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

work=$(mktemp -d /tmp/outside-start.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The X server; it prints its display number once it takes connections.
mkfifo "$work/display"
Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
read -r displayNumber <"$work/display"
export DISPLAY=":$displayNumber"
unset QT_QPA_PLATFORM TW_STARTUP_TIMINGS
if ((wm)); then
    openbox >/dev/null 2>&1 &
    pids+=($!)
fi

# The map events of the root window's children. With a window manager the
# client windows are reparented: then the frames' children are watched too
# (xev sees the frame's map; the window under it is found by its pid).
coproc XEV { exec stdbuf -oL xev -root -event substructure 2>/dev/null; }
pids+=($XEV_PID)
# A plain descriptor: command substitutions read it too.
exec 7<&"${XEV[0]}"
xevIn=7

drainEvents() {
    local line
    while read -r -t 0 -u "$xevIn"; do
        read -r -u "$xevIn" line || break
    done
}

# The pid a window (or, under a window manager, a window inside it) belongs to.
pidOfWindow() {
    local w=$1 v
    v=$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed -n 's/.*= \([0-9]*\)$/\1/p')
    if [[ -z $v ]] && ((wm)); then
        local child
        for child in $(xwininfo -children -id "$w" 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
            v=$(xprop -id "$child" _NET_WM_PID 2>/dev/null | sed -n 's/.*= \([0-9]*\)$/\1/p')
            [[ -n $v ]] && break
        done
    fi
    echo "${v:-0}"
}

# Waits for the map of a normal window of pid: its time (EPOCHREALTIME), or
# "" after 60 s.
waitForMap() {
    local pid=$1 line at window
    local end=$((SECONDS + 60))
    while ((SECONDS < end)); do
        read -r -t 5 -u "$xevIn" line || continue
        [[ $line == MapNotify* ]] || continue
        at=$EPOCHREALTIME
        read -r -u "$xevIn" line || return 0
        [[ $line == *"override NO"* ]] || continue
        window=$(sed -n 's/.*window \(0x[0-9a-f]*\), override.*/\1/p' <<<"$line")
        [[ $(pidOfWindow "$window") == "$pid" ]] && { echo "$at"; return 0; }
    done
    echo ""
}

ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) * 1000 }'; }

cpuTicks() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    echo $((f[11] + f[12]))
}

statusKb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status" 2>/dev/null; }

# Waits until the process has used under 20 ms of CPU in 2 s (or 60 s have
# gone by).
waitUntilIdle() {
    local pid=$1 hz last now quiet=0
    hz=$(getconf CLK_TCK)
    last=$(cpuTicks "$pid")
    for ((i = 0; i < 600 && quiet < 20; ++i)); do
        sleep 0.1
        now=$(cpuTicks "$pid")
        if (((now - last) * 1000 / hz < 20)); then ((++quiet)); else quiet=0; last=$now; fi
    done
}

newHome() {
    local home
    home=$(mktemp -d "$work/home.XXXXXX")
    mkdir -p "$home/.config" "$home/.local/share"
    if [[ -n $project ]]; then
        local from
        from=$(dirname "$(readlink -f "$project")")
        mkdir -p "$home/Projects"
        cp -a "$from" "$home/Projects/"
    fi
    echo "$home"
}

projectIn() { [[ -n $project ]] && echo "$1/Projects/$(basename "$(dirname "$(readlink -f "$project")")")/$(basename "$project")"; }

# Runs the command in the home folder, in place of the calling shell: run in
# the background, $! is the program's own pid.
runIn() {
    local home=$1
    shift
    exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" "$@"
}

# One start: prints "ms peakKb rssKb anonKb fileKb hugeKb cpuMs queuedMs
# otherThreadsMs" (memory fields 0 without --memory).
startOnce() {
    local program=$1 home=$2 args=()
    [[ $program != "$floor" && -n $project ]] && args=("$(projectIn "$home")")
    rm -rf "$home/.local/share/Brackenhyde/Writer/Recovery"/session-*
    drainEvents
    local t0 pid at
    t0=$EPOCHREALTIME
    runIn "$home" "$program" "${args[@]}" >/dev/null 2>&1 &
    pid=$!
    at=$(waitForMap "$pid")
    # What the window thread did until then: its time on a processor and its
    # time waiting for one (the machine's load), and the other threads' time
    # on a processor, in ms.
    local onCpu=0 queued=0 others=0 task
    if [[ -n $at && -r /proc/$pid/schedstat ]]; then
        read -r onCpu queued _ <"/proc/$pid/schedstat"
        for task in /proc/$pid/task/*; do
            [[ ${task##*/} == "$pid" ]] && continue
            others=$((others + $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)))
        done
    fi
    local peak=0 rss=0 anon=0 file=0 huge=0
    if [[ -n $at ]] && ((memory)); then
        waitUntilIdle "$pid"
        peak=$(statusKb "$pid" VmHWM)
        rss=$(statusKb "$pid" VmRSS)
        anon=$(statusKb "$pid" RssAnon)
        file=$(statusKb "$pid" RssFile)
        huge=$(awk '$1 == "AnonHugePages:" { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    fi
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [[ -n $at ]] || { echo "FAILED"; return; }
    echo "$(ms "$t0" "$at") ${peak:-0} ${rss:-0} ${anon:-0} ${file:-0} ${huge:-0} $((onCpu / 1000000))" \
        "$((queued / 1000000)) $((others / 1000000))"
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }'; }

echo "load before: $(cat /proc/loadavg)"
echo "display $DISPLAY, window manager: $( ((wm)) && echo openbox || echo none), project: ${project:-none}"
sharedHome=""
if ((!freshHome)); then
    # A used home: one start of each closed as the user closes the window
    # (the program saves its layout, settings and lists then).
    # The program closes itself (TW_STARTUP_TIMINGS=close) only with a
    # project open: without --project the use is made with the introduction
    # project shipped beside the program, copied into the home too.
    sharedHome=$(newHome)
    for program in "${programs[@]}"; do
        args=()
        if [[ -n $project ]]; then
            args=("$(projectIn "$sharedHome")")
        else
            shipped=$(dirname "$program")/Projects/IntroductionV3
            if [[ -d $shipped ]]; then
                mkdir -p "$sharedHome/Used"
                cp -a "$shipped" "$sharedHome/Used/"
                args=("$sharedHome/Used/IntroductionV3/IntroductionV3.korrin")
            fi
        fi
        (runIn "$sharedHome" timeout 120 env TW_STARTUP_TIMINGS=close "$program" "${args[@]}") >/dev/null 2>&1 || true
    done
fi

names=("floor" "${programs[@]}")
declare -A times peaks rsss anons files huges cpus queues others
for ((round = 1; round <= runs; ++round)); do
    line="round $round:"
    for ((k = 0; k <= ${#programs[@]}; ++k)); do
        if ((k == 0)); then program=$floor; else program=${programs[k - 1]}; fi
        home=${sharedHome:-$(newHome)}
        read -r t peak rss anon file huge cpu queue other <<<"$(startOnce "$program" "$home")"
        [[ $t == FAILED ]] && { echo "start of $program: no window mapped" >&2; exit 1; }
        times[$k]+=" $t"; peaks[$k]+=" $peak"; rsss[$k]+=" $rss"; anons[$k]+=" $anon"; files[$k]+=" $file"
        huges[$k]+=" $huge"; cpus[$k]+=" $cpu"; queues[$k]+=" $queue"; others[$k]+=" $other"
        line+=" ${t}ms"
        ((memory)) && line+="/$((peak / 1024))MB"
    done
    echo "$line"
done
echo "load after: $(cat /proc/loadavg)"
floorMs=$(median <<<"${times[0]}")
for ((k = 0; k <= ${#programs[@]}; ++k)); do
    m=$(median <<<"${times[$k]}")
    printf '%s\n  exec to mapped: median %s ms, %s x the floor\n' "${names[k]}" "$m" \
        "$(awk -v a="$m" -v b="$floorMs" 'BEGIN { printf "%.3f", a / b }')"
    printf '  until then the window thread was %s ms on a processor and %s ms waiting for one; other threads %s ms\n' \
        "$(median <<<"${cpus[$k]}")" "$(median <<<"${queues[$k]}")" "$(median <<<"${others[$k]}")"
    if ((memory)); then
        printf '  peak (VmHWM) %.1f MB; once idle: resident %.1f MB = anonymous %.1f MB (in 2 MB pages %.1f MB) + file-backed %.1f MB\n' \
            "$(awk -v v="$(median <<<"${peaks[$k]}")" 'BEGIN { print v / 1024 }')" \
            "$(awk -v v="$(median <<<"${rsss[$k]}")" 'BEGIN { print v / 1024 }')" \
            "$(awk -v v="$(median <<<"${anons[$k]}")" 'BEGIN { print v / 1024 }')" \
            "$(awk -v v="$(median <<<"${huges[$k]}")" 'BEGIN { print v / 1024 }')" \
            "$(awk -v v="$(median <<<"${files[$k]}")" 'BEGIN { print v / 1024 }')"
    fi
done
