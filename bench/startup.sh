#!/usr/bin/env bash
# Headless start-up against hello world, side by side in one run: the CPU of a run that
# starts FOYER and ends at once, of a static hello world, of one linked to the same shared
# libraries as kolvari, and of one linked to those and the window module's too (what a start
# cost while the program linked the window). Goal: kolvari within 3 x the static one.
# Task-clock milliseconds come from perf, the median of ROUNDS rounds of RUNS runs each, the
# four taken in turn in every round so that a change of load touches them alike, with the
# lowest and highest round beside it; where valgrind is installed, instruction counts too,
# which hold still on a loaded machine.
# usage: bench/startup.sh [KOLVARI] [RUNS] [ROUNDS]   (needs g++ and perf)
#
# Measured on the shared 15-core build machine, build/ci-gcc, 100 runs x 5 rounds (CPU
# medians; the instruction counts hold still):
#   every built-in lesson parsed at start, SQLite, libpng and giflib linked (load 1.2):
#     static 0.97 ms, linked 3.38 ms, kolvari 8.02 ms = 8.3 x static; 19.36 M instructions
#   lessons parsed on first use, the three libraries loaded at their first call (load 2.6):
#     static 1.04 ms, linked 2.82 ms, kolvari 3.60 ms = 3.5 x static; 2.88 M instructions
#   (2.2 x to 3.4 x in runs at load 20 to 27; build/play: 3.0 M instructions, 4.0 x at load 3)
# Of the 2.88 M, 1.73 M are the loader and libstdc++ as in "linked": a hello world linked to
# libstdc++ alone already costs 1.8 x to 2.9 x the static one here.
#   libstdc++ and the unwinder linked statically into kolvari (load 30 to 44, so the CPU
#   figures scatter; the instruction counts do not): "linked" 0.15 M instructions,
#   kolvari 1.20 M (play: 1.28 M), 2.2 x to 3.0 x static in CPU (play: 2.7 x)
set -euo pipefail
kolvari=$(realpath "${1:-build/default/kolvari}")
runs=${2:-100}
rounds=${3:-5}
module=$(dirname "$kolvari")/libkolvari-window.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include <cstdio>\nint main() { std::puts("hello"); }\n' >"$work/hello.cpp"
g++ -O2 -static -o "$work/hello-static" "$work/hello.cpp"
# The libraries a file names, so that the loader finds, loads and relocates what it does;
# libstdc++ and libgcc_s only where the file names them.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/-l:\1/p'; }
mapfile -t kolvari_needs < <(needed "$kolvari")
g++ -O2 -static-libstdc++ -static-libgcc -o "$work/hello-linked" "$work/hello.cpp" \
  -Wl,--no-as-needed "${kolvari_needs[@]}"
mapfile -t module_needs < <(needed "$module")
g++ -O2 -static-libstdc++ -static-libgcc -o "$work/hello-window" "$work/hello.cpp" \
  -Wl,--no-as-needed "${kolvari_needs[@]}" "${module_needs[@]}"

# Task-clock milliseconds a run, as perf counts them over `runs` runs.
cpu_ms() {
  perf stat -x, -e task-clock -r "$runs" "$@" 2>&1 >/dev/null | awk -F, '$3 == "task-clock" {print $1}'
}
# Instructions of one run, loader included.
instructions() {
  command -v valgrind >/dev/null || { echo 0; return; }
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
names=("static hello world" "hello world with kolvari's libraries"
       "hello world with the window's libraries too" "kolvari --headless, FOYER ended")
commands=("$work/hello-static" "$work/hello-linked" "$work/hello-window"
          "$kolvari --headless --keys {ESC}")
# "median lowest highest" of the numbers on standard input.
spread() { sort -g | awk '{v[NR] = $1} END {printf "%s %s %s\n", v[int((NR + 1) / 2)], v[1], v[NR]}'; }
declare -A rounds_ms
for ((r = 0; r < rounds; r++)); do
  for i in "${!commands[@]}"; do
    read -ra argv <<<"${commands[$i]}"
    rounds_ms[$i]+="$(cpu_ms "${argv[@]}") "
  done
done
ms=() low=() high=() ins=()
for i in "${!commands[@]}"; do
  read -r m l h < <(tr ' ' '\n' <<<"${rounds_ms[$i]}" | grep . | spread)
  ms+=("$m") low+=("$l") high+=("$h")
  read -ra argv <<<"${commands[$i]}"
  ins+=("$(instructions "${argv[@]}")")
done
echo "shared libraries kolvari loads: $(ldd "$kolvari" | grep -c '=> /'), with a window: $(
  ldd "$module" "$kolvari" | grep '=> /' | sort -u | wc -l)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); CPU: the median of $rounds rounds of $runs runs"
printf '%-44s %9s %17s %14s\n' "" "CPU" "rounds" "instructions"
for i in "${!names[@]}"; do
  printf '%-44s %6.3f ms %7.3f-%6.3f ms %14d\n' "${names[$i]}" "${ms[$i]}" "${low[$i]}" "${high[$i]}" "${ins[$i]}"
done
awk -v k="${ms[3]}" -v s="${ms[0]}" -v l="${ms[1]}" -v ki="${ins[3]}" -v si="${ins[0]}" \
  'BEGIN {printf "kolvari / static: %.2f x CPU", k / s
          if (si > 0) printf ", %.1f x instructions", ki / si
          printf "   kolvari / linked: %.2f x CPU   (goal: 3 x static)\n", k / l}'
