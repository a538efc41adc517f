#!/usr/bin/env bash
# How much CPU the window front end uses while FOYER waits at its prompt, under Xvfb.
# usage: bench/cpu_idle.sh [path/to/kolvari] [--held-key] [kolvari options...]
# --held-key: HANDSHOW with 30 Z's typed ahead instead, as a learner holding Z down: the key
# buffer stays full while keys of the script are overdue, through Z's moving frames.
# Prints "cpu-idle: X.XX% of one core" (goal: under 1%).
set -euo pipefail

bin=${1:-$(dirname "$0")/../build/default/kolvari}
shift || true
if [[ ${1:-} == --held-key ]]; then
  shift
  set -- HANDSHOW --keys "$(printf 'Z%.0s' {1..30})" "$@"
fi
settle=2
span=10

if [[ ! -x $bin ]]; then
  echo "cpu_idle: no executable at $bin" >&2
  exit 1
fi
if [[ -z ${CPU_IDLE_INSIDE:-} ]]; then
  command -v xvfb-run >/dev/null || { echo "cpu_idle: xvfb-run is missing (package xvfb)" >&2; exit 1; }
  CPU_IDLE_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x960x24" "$0" "$bin" "$@"
fi

# utime + stime of a process, in clock ticks; the name in parentheses may hold blanks.
ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}

unset SDL_VIDEODRIVER
"$bin" "$@" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

sleep "$settle"
if ! kill -0 "$pid" 2>/dev/null; then
  echo "cpu_idle: kolvari ended before it could be measured" >&2
  exit 1
fi
t0=$(date +%s.%N)
c0=$(ticks "$pid")
sleep "$span"
c1=$(ticks "$pid")
t1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "cpu-idle: %.2f%% of one core\n", 100 * c / hz / (t1 - t0) }'
