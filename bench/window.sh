#!/usr/bin/env bash
# The window's figures under Xvfb for each renderer choice: first frame (goal under 100 ms),
# key to present (goal within a display frame), CPU while a sign moves (goal under 5% of a
# core) and memory (goal under 30 MB).
# usage: bench/window.sh [path/to/window_bench] [WIDTHxHEIGHT]
set -euo pipefail

bin=${1:-$(dirname "$0")/../build/default/window_bench}
size=${2:-1920x1080}
if [[ ! -x $bin ]]; then
  echo "window: no executable at $bin" >&2
  exit 1
fi
if [[ -z ${WINDOW_BENCH_INSIDE:-} ]]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "window: $tool is missing" >&2; exit 1; }
  done
  WINDOW_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$bin" "$size"
fi
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for renderer in auto software accelerated; do
  "$bin" "$renderer"
done
