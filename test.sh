#!/usr/bin/env bash
# Sets up what is missing, builds with g++ and clang (warnings as errors) and with the
# sanitizers, and runs every test headless; the window is tested on SDL's offscreen driver and
# on Xvfb, the page (built with emscripten) in headless Chromium; then builds the Debian
# package and checks it. Phases that share no files run side by side; each one's time is
# printed at the end, and the log of any that failed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh tests
export SDL_AUDIODRIVER=dummy
# One compiler cache for every build folder and clone: the folder is not part of the key.
export CCACHE_NOHASHDIR=1 CCACHE_BASEDIR=$PWD
# Given each time, so that a build folder made before it was used takes it too.
configure() { cmake --preset "$1" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null; }
# Builds, fuzzers and the tests on the virtual clock run beside tests that keep real time
# (the window's, the page's): they yield the processor to them.
background() { nice -n 10 "$@"; }

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
phases=()
# [after="PHASE..."] phase NAME COMMAND...: runs COMMAND in the background once the phases
# named have passed (skipped when one of them did not), its output in NAME's log.
phase() {
  local name=$1 needs=${after:-}
  shift
  phases+=("$name")
  {
    local dep status
    for dep in $needs; do
      until [[ -e "$logs/$dep.status" ]]; do sleep 0.5; done
      if [[ $(cat "$logs/$dep.status") != 0 ]]; then
        echo "skipped: $dep did not pass"
        echo skipped >"$logs/$name.status.new" && mv "$logs/$name.status.new" "$logs/$name.status"
        exit 0
      fi
    done
    local start=$SECONDS
    echo "$start" >"$logs/$name.started"
    # In a subshell of its own, so that the first failing command ends the phase.
    set +e
    (set -e; "$@")
    status=$?
    echo "$((SECONDS - start))" >"$logs/$name.seconds"
    # Whole or not at all: a phase that waits for this one reads it as soon as it is there.
    echo "$status" >"$logs/$name.status.new" && mv "$logs/$name.status.new" "$logs/$name.status"
  } >"$logs/$name.log" 2>&1 &
}
failed=()
# Waits for every phase started; a failed one's log is printed.
finish_phases() {
  wait
  local name status verdict
  for name in "${phases[@]}"; do
    status=$(cat "$logs/$name.status" 2>/dev/null || echo 1)
    case $status in
      0) verdict=ok ;;
      skipped) verdict=skipped ;;
      *) verdict="FAILED ($status)" ;;
    esac
    printf '%-28s %4ss  from %4ss  %s\n' "$name" "$(cat "$logs/$name.seconds" 2>/dev/null || echo '-')" \
      "$(cat "$logs/$name.started" 2>/dev/null || echo '-')" "$verdict" >>"$logs/summary"
    if [[ $status != 0 && $status != skipped ]]; then
      failed+=("$name")
      echo "== $name failed; its log:" >&2
      cat "$logs/$name.log" >&2
    fi
  done
}
summary() {
  echo "== phase times (and when each began)" >&2
  cat "$logs/summary" >&2
  echo "in all: ${SECONDS}s" >&2
}

build() {
  configure "$1"
  background cmake --build --preset "$1" "${@:2}"
}
# What other phases wait for is built first: before the builds beside it, not among them.
build_first() {
  configure "$1"
  nice -n 4 cmake --build --preset "$1" "${@:2}"
}
# On the virtual clock, these yield the processor to the tests that keep real time beside them.
unit_tests() { background ctest --preset "$1" -j "$(nproc)" -E '^(Window|ClassLrs|ClassReportLrs)'; }
# The class's tests against a real record store on loopback (tests/lrs), each with its own.
class_lrs() { ctest --preset "$1" --output-on-failure -j 4 -R '^(ClassLrs|ClassReportLrs)'; }
# The window's tests keep time in real time: a few at once, in a phase of their own.
# `window_pass BUILD [COMMAND...]` runs them through COMMAND; ctest keeps its logs in a folder
# of its own that includes the build's tests, apart from those of the passes beside it.
window_pass() {
  local build=$1 tests status=0
  shift
  tests=$(mktemp -d)
  echo "include(\"$PWD/build/$build/CTestTestfile.cmake\")" >"$tests/CTestTestfile.cmake"
  "$@" ctest --test-dir "$tests" --output-on-failure -j 3 -R '^Window' || status=$?
  rm -rf "$tests"
  return "$status"
}
window_tests() {
  if [[ $1 == asan ]]; then
    # The system's display and audio drivers, loaded and unloaded by SDL, leave allocations
    # that cannot be traced to a library: leak checking is for our code only.
    window_pass asan env ASAN_OPTIONS=detect_leaks=0
  else
    window_pass "$1"
  fi
}
# `on_own_x COMMAND...` runs COMMAND on an Xvfb of its own. Xvfb picks a free display
# number itself (-displayfd) and says it once it takes clients: xvfb-run -a picks by lock
# files, which two runs side by side can both read as free.
on_own_x() {
  local dir x status=0
  dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 3>"$dir/display" 2>"$dir/log" &
  x=$!
  until [[ -s $dir/display ]] || ! kill -0 "$x" 2>/dev/null; do sleep 0.1; done
  if [[ -s $dir/display ]]; then
    DISPLAY=:$(cat "$dir/display") "$@" || status=$?
  else
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    status=1
  fi
  kill "$x" 2>/dev/null || true
  wait "$x" 2>/dev/null || true
  rm -rf "$dir"
  return "$status"
}
# The ci-gcc build's window tests on an X display, beside its offscreen pass.
window_on_x() { window_pass ci-gcc on_own_x env SDL_VIDEODRIVER=x11; }
build_web() {
  configure web
  background cmake --build --preset web
}
web_modules() { (cd tests/web && npm ci --no-audit --no-fund --loglevel=error); }
# The Learning Record Store the class tests start (tests/lrs/lrs.js), and the validator.
lrs_modules() { (cd tests/lrs && npm ci --no-audit --no-fund --loglevel=error); }
# The package is made from the ci-gcc build, the one its tests ran against: a Release build
# with the hardening flags, as play's.
build_package() {
  rm -f build/ci-gcc/kolvari_*.deb
  background cmake --build --preset ci-gcc --target package
}
# The due days the tests hold ours to are the reference's own: made again, they must not change.
fsrs_oracle() {
  cd tests/progress/oracle
  npm ci --no-audit --no-fund --loglevel=error
  node generate.js | diff -u fsrs_cases.txt -
}
check_package() {
  local deb=(build/ci-gcc/kolvari_*.deb)
  lintian --fail-on error "${deb[@]}"
  # The libraries loaded at their first call, at least at the versions built against.
  local depends pkg
  depends=$(dpkg-deb -f "${deb[@]}" Depends)
  for pkg in libsqlite3-0 libpng16-16 libgif7; do
    grep -qF "$pkg (>= $(dpkg-query -W -f='${Version}' "$pkg"))" <<<"$depends" ||
      { echo "Depends has no floor for $pkg: $depends" >&2; return 1; }
  done
  # The files as the package installs them, not as they lie in the sources.
  local unpacked
  unpacked=$(mktemp -d)
  dpkg-deb -x "${deb[@]}" "$unpacked"
  desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
  appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
  "$unpacked"/usr/bin/kolvari --headless --keys "7{ENTER}" >/dev/null
  # The installed program still opens its window, through the module the package put
  # beside it, and only then loads SDL.
  LD_DEBUG=libs SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$unpacked"/usr/bin/kolvari \
    --keys "7{ENTER}" --mute --settings "$unpacked/settings" --trace "$unpacked/trace" 2>"$unpacked/libs"
  grep -q "calling init: $unpacked/usr/bin/../lib/kolvari/libkolvari-window.so" "$unpacked/libs"
  grep -q 'calling init: .*libSDL2' "$unpacked/libs"
  grep -q ' present$' "$unpacked/trace"
  rm -rf "$unpacked"
}

# A fixed number of runs each, about a minute in all. The memory limits are tighter than
# libFuzzer's own, so that an input that makes the interpreter hoard memory fails here.
# A fuzzer not named here runs 20000 times with the common options.
declare -A fuzz_runs=([draw_macro_fuzz]=100000 [key_script_fuzz]=200000 [music_fuzz]=200000
                      [text_to_number_fuzz]=500000 [command_line_fuzz]=20000 [suite_fuzz]=2000
                      [lesson_file_fuzz]=200000 [lesson_sheet_fuzz]=20000)
# Options of one fuzzer added to the common ones. The whole suite takes long scripts to reach
# far: its inputs grow freely up to its own bound instead of a few bytes at a time.
declare -A fuzz_options=([suite_fuzz]="-len_control=0 -max_len=400")
fuzz() {
  local name=$1 fuzzer=build/fuzz/$1 corpus
  corpus=$(mktemp -d)
  [[ -d tests/fuzz/corpus/$name ]] && cp tests/fuzz/corpus/"$name"/* "$corpus"
  local options=(-max_len=512)
  [[ -n ${fuzz_options[$name]:-} ]] && read -ra options <<<"${fuzz_options[$name]}"
  # A finding is kept as build/fuzz/NAME-crash-... and fails the run.
  local status=0
  ASAN_OPTIONS=quarantine_size_mb=64 background "$fuzzer" -runs="${fuzz_runs[$name]:-20000}" "${options[@]}" \
    -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=256 -artifact_prefix="build/fuzz/$name-" \
    "$corpus" 2>&1 | tail -n 2 || status=$?
  rm -rf "$corpus"
  return "$status"
}

echo "== building; each build's tests, the window's, the page's, the package's and fuzzing as soon as it is there" >&2
# The page's tests and the gallery's need the program alone: it is built first, and the rest
# of its build beside them.
phase ci-gcc-kolvari build_first ci-gcc --target kolvari
after=ci-gcc-kolvari phase ci-gcc-build build ci-gcc
# The fuzzers run longest of what a build waits for: theirs comes first, beside ci-clang's.
fuzzers=()
for source in tests/fuzz/*_fuzz.cpp; do fuzzers+=("$(basename "$source" .cpp)"); done
phase fuzz-build build_first fuzz --target "${fuzzers[@]}"
phase ci-clang-build build ci-clang
phase asan-build build asan
for preset in ci-gcc ci-clang asan; do
  after=$preset-build phase "$preset" unit_tests "$preset"
  # After the build's other tests: beside them, on a loaded machine, a window test saw a
  # frame come late.
  after=$preset phase "window-$preset" window_tests "$preset"
done
after=ci-gcc phase window-xvfb window_on_x
after="ci-gcc-build lrs-modules" phase class-lrs-ci-gcc class_lrs ci-gcc
after="asan-build lrs-modules" phase class-lrs-asan class_lrs asan
phase web-build build_web
phase web-modules web_modules
phase lrs-modules lrs_modules
after=ci-gcc-build phase package-build build_package
phase fsrs-oracle fsrs_oracle
# The set-up's list holds what every build found, and would fail without SQLite's package.
phase needs tests/scripts/needs_test.py --expect-missing window:libsqlite3-dev
after="ci-gcc-kolvari web-build web-modules lrs-modules" phase web node tests/web/page_test.js --kolvari build/ci-gcc/kolvari --page build/web
after="ci-gcc-kolvari web-build web-modules" phase studio-page node tests/web/studio_test.js --kolvari build/ci-gcc/kolvari --page build/web
# The gallery's print check drives Chromium through the page's node_modules.
after="ci-gcc-kolvari web-modules" phase print node tests/export/print_gallery.js --kolvari build/ci-gcc/kolvari
after=package-build phase package check_package
for fuzzer in "${fuzzers[@]}"; do
  after=fuzz-build phase "$fuzzer" fuzz "$fuzzer"
done
finish_phases

summary
if [[ ${#failed[@]} -ne 0 ]]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
echo "All tests passed." >&2
