#!/usr/bin/env bash
# Headless start-up against hello world, side by side in one run: the CPU of a run that
# starts FOYER and ends at once, of a static hello world and of one linked to the same
# shared libraries as kolvari (goal: kolvari within 3 x the static one).
# usage: bench/startup.sh [KOLVARI] [RUNS]   (needs g++ and perf)
set -euo pipefail
kolvari=$(realpath "${1:-build/default/kolvari}")
runs=${2:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include <cstdio>\nint main() { std::puts("hello"); }\n' >"$work/hello.cpp"
g++ -O2 -static -o "$work/hello-static" "$work/hello.cpp"
# The libraries kolvari names, so that the loader finds, loads and relocates what it does.
mapfile -t needed < <(readelf -d "$kolvari" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/-l:\1/p')
g++ -O2 -o "$work/hello-linked" "$work/hello.cpp" -Wl,--no-as-needed "${needed[@]}"

# Task-clock milliseconds a run, as perf counts them over `runs` runs.
cpu_ms() {
  perf stat -x, -e task-clock -r "$runs" "$@" 2>&1 >/dev/null | awk -F, '$3 == "task-clock" {print $1}'
}
static_ms=$(cpu_ms "$work/hello-static")
linked_ms=$(cpu_ms "$work/hello-linked")
kolvari_ms=$(cpu_ms "$kolvari" --headless --keys "{ESC}")
echo "shared libraries kolvari loads: $(ldd "$kolvari" | grep -c '=> /')"
printf '%-38s %8.3f ms\n' "static hello world" "$static_ms" "hello world with kolvari's libraries" \
  "$linked_ms" "kolvari --headless, FOYER ended" "$kolvari_ms"
awk -v k="$kolvari_ms" -v s="$static_ms" -v l="$linked_ms" \
  'BEGIN {printf "kolvari / static: %.2f x   kolvari / linked: %.2f x   (goal: 3 x static)\n", k / s, k / l}'
