#!/usr/bin/env bash
# Sets up what is missing, builds with g++ and clang (warnings as errors) and with the
# sanitizers, and runs every test headless; the window is tested on SDL's offscreen driver and
# on Xvfb, the page (built with emscripten) in headless Chromium; then builds the Debian
# package and checks it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh g++ clang libclang-rt-14-dev cmake ninja-build pkg-config python3 \
  libsdl2-dev libx11-dev libpng-dev libgif-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev \
  xvfb xauth xdotool dpkg-dev file lintian desktop-file-utils appstream emscripten chromium nodejs
# Some nodejs packages bring their own npm, which Debian's npm package conflicts with.
command -v npm >/dev/null || scripts/setup.sh npm
export SDL_AUDIODRIVER=dummy

for preset in ci-gcc ci-clang asan; do
  echo "== $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  # The window's tests keep time in real time: a few at once, after the others.
  ctest --preset "$preset" -j "$(nproc)" -E '^Window'
  if [[ $preset == asan ]]; then
    # The system's display and audio drivers, loaded and unloaded by SDL, leave allocations
    # that cannot be traced to a library: leak checking is for our code only.
    ASAN_OPTIONS=detect_leaks=0 ctest --preset "$preset" -j 3 -R '^Window'
  else
    ctest --preset "$preset" -j 3 -R '^Window'
  fi
done

echo "== the window on an X display (Xvfb)" >&2
xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_VIDEODRIVER=x11 ctest --preset ci-gcc -j 3 -R '^Window'

echo "== web" >&2
cmake --preset web >/dev/null
cmake --build --preset web
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/page_test.js --kolvari build/ci-gcc/kolvari --page build/web

echo "== the scheduler against its reference (ts-fsrs)" >&2
# The due days the tests hold ours to are the reference's own: made again, they must not change.
(cd tests/progress/oracle && npm ci --no-audit --no-fund --loglevel=error &&
  node generate.js | diff -u fsrs_cases.txt -)

echo "== the Debian package" >&2
rm -f build/play/kolvari_*.deb
cmake --preset play >/dev/null
cmake --build --preset play --target package >/dev/null
deb=(build/play/kolvari_*.deb)
lintian --fail-on error "${deb[@]}"
# The files as the package installs them, not as they lie in the sources.
unpacked=$(mktemp -d)
dpkg-deb -x "${deb[@]}" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
"$unpacked"/usr/bin/kolvari --headless --keys "7{ENTER}" >/dev/null
rm -rf "$unpacked"

echo "== fuzzing" >&2
# A fixed number of runs each, about a minute in all. The memory limits are tighter than
# libFuzzer's own, so that an input that makes the interpreter hoard memory fails here.
declare -A fuzz_runs=([draw_macro_fuzz]=100000 [key_script_fuzz]=200000 [music_fuzz]=200000
                      [text_to_number_fuzz]=500000 [command_line_fuzz]=20000 [suite_fuzz]=2000)
for fuzzer in build/ci-clang/*_fuzz; do
  [[ -x "$fuzzer" ]] || continue
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  [[ -d tests/fuzz/corpus/$name ]] && cp tests/fuzz/corpus/"$name"/* "$corpus"
  echo "-- $name" >&2
  # A finding is kept as build/ci-clang/NAME-crash-... and fails the run.
  ASAN_OPTIONS=quarantine_size_mb=64 "$fuzzer" -runs="${fuzz_runs[$name]:-20000}" -max_len=512 \
    -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=256 -artifact_prefix="build/ci-clang/$name-" \
    "$corpus" 2>&1 | tail -n 2
  rm -rf "$corpus"
done
echo "All tests passed." >&2
