#!/usr/bin/env bash
# Two builds side by side, to show that a change of how the code is laid out changed nothing
# a learner sees: every program in practice and in a test, each also left-handed and slow, a
# teacher's lesson by --lesson and a folder of them by --lessons, progress kept and read
# back, the exports and the gallery, each headless with the same keys, clock and date. The
# traces, pictures, settings, standard output and error and exit status of each are compared
# byte for byte; every difference is printed, then their count. Exit status 0 when there is
# none, 1 when there are differences.
# usage: bench/compare_builds.sh BEFORE_KOLVARI AFTER_KOLVARI [--keep]
#   --keep leaves the work folder (its path is printed) to look at what differs.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BEFORE_KOLVARI AFTER_KOLVARI [--keep]" >&2
  exit 64
fi
before=$(realpath "$1")
after=$(realpath "$2")
keep=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/kolvari-compare.XXXXXX")
if [ "$keep" = --keep ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
day=2026-12-20
cases=0
differences=0

# The fixtures, written once by the build before, so that both read the same bytes.
fixtures=$work/fixtures
mkdir -p "$fixtures/folder"
"$before" lesson dump CURTAIN1 --as MINE >"$fixtures/mine.toml"
"$before" lesson dump MOODS --as OURS >"$fixtures/folder/ours.toml"
cp "$fixtures/mine.toml" "$fixtures/folder/mine.toml"
printf 'not a lesson = [\n' >"$fixtures/folder/broken.toml"

# Runs one case with each build, in a folder of its own (the same relative paths for both),
# and compares what they left. `run NAME ARGS...`
run() {
  local name=$1
  shift
  cases=$((cases + 1))
  for side in before after; do
    local dir=$work/$side/$name
    mkdir -p "$dir"
    local binary=$before
    [ "$side" = after ] && binary=$after
    (cd "$dir" && "$binary" "$@" >stdout.txt 2>stderr.txt; echo "$?" >status.txt)
  done
  local listing
  listing=$(diff -rq "$work/before/$name" "$work/after/$name" 2>&1)
  if [ -n "$listing" ]; then
    differences=$((differences + $(printf '%s\n' "$listing" | wc -l)))
    echo "== $name: $*"
    printf '%s\n' "$listing" | sed "s|$work/||g"
    for f in trace.txt stdout.txt stderr.txt status.txt settings.txt; do
      [ -f "$work/before/$name/$f" ] || continue
      diff -u "$work/before/$name/$f" "$work/after/$name/$f" | sed -n '3,24p'
    done
  fi
}

# A headless run with everything it leaves: the trace, a picture at every hold, the last one.
suite_run() {
  local name=$1
  shift
  run "$name" "$@" --headless --date "$day" --clock 10:00:00 --max-seconds 900 \
    --trace trace.txt --shots shots --screen screen.png
}

# The keys each program is given: it answers, asks again, goes wrong, and leaves.
keys_for() {
  local program=$1 mode=$2
  local answers="" i
  case "$program" in
    FOYER)
      echo "1{ENTER}P{ENTER}a{WAIT 3}{ESC}2{ENTER}P{ENTER}3{WAIT 40}{ESC}5{ENTER}1{ENTER}AB{ENTER}{WAIT 20}{ENTER}6{ENTER}9{ENTER}7{ENTER}"
      ;;
    ANNEX)
      echo "1{WAIT 20}{ESC}5{ENTER}{WAIT 5}{ESC}0{ENTER}9{ENTER}7{ENTER}"
      ;;
    HANDSHOW)
      echo "a{WAIT 3}j{WAIT 6}z{WAIT 6}1{WAIT 2}m{WAIT 3}{ESC}"
      ;;
    QUIZABC)
      for i in a b c d e f g h i j k l m n o p q r s t; do answers+="{WAIT 4}$i"; done
      echo "$answers{WAIT 4}N{ENTER}"
      ;;
    WORDHAND)
      echo "2{ENTER}HAMLET{ENTER}{WAIT 30}LIST{ENTER}{WAIT 30}{ENTER}"
      ;;
    QUIZWORD)
      echo "1{ENTER}{WAIT 20}cat{ENTER}{WAIT 20}{BS}dog{ENTER}{WAIT 20}+{WAIT 20}-{WAIT 20} {WAIT 20}{ESC}"
      ;;
    REVIEW | PROGRESS)
      echo "{WAIT 5}x{ENTER}{WAIT 10}y{ENTER}{WAIT 10} {WAIT 10}{ESC}"
      ;;
    *)
      if [ "$mode" = 3 ]; then
        for i in 1 2 3 4 5 6 7 8 9 0; do answers+="$i{WAIT 40}"; done
        echo "$answers{ESC}"
      else
        for i in 1 2 3 4 5 6 7 1 2 3 4 5 6 7 1 2 3 4 5 6; do answers+="{WAIT 6}$i"; done
        echo "$answers{WAIT 10}N{ENTER}"
      fi
      ;;
  esac
}

programs=$("$after" --help | sed -n '/^Programs/,/^$/p' | sed -n 's/^  \([A-Z][A-Z0-9-]*\) .*/\1/p')
for program in $programs; do
  for mode in 3 1; do
    keys=$(keys_for "$program" "$mode")
    suite_run "$program-mode$mode" "$program" --mode "$mode" --keys "$keys"
    suite_run "$program-mode$mode-left" "$program" --mode "$mode" --keys "$keys" --left-handed
    suite_run "$program-mode$mode-slow" "$program" --mode "$mode" --keys "$keys" --slow
  done
done
suite_run lesson-test --lesson ../../fixtures/mine.toml --mode 1 --keys "$(keys_for MINE 1)"
suite_run lesson-practice --lesson ../../fixtures/mine.toml --mode 3 --keys "$(keys_for MINE 3)"
suite_run lessons-folder ANNEX --lessons ../../fixtures/folder \
  --keys "7{ENTER}1{ENTER}P{ENTER}2{WAIT 40}{ESC}{WAIT 2}7{ENTER}2{ENTER}{ESC}{ESC}"
# Progress kept by one run and read back by the next ones; the store's answers compared too.
suite_run progress-kept CURTAIN1 --mode 1 --keys "$(keys_for CURTAIN1 1)" --progress ../progress.sqlite
suite_run progress-review REVIEW --keys "$(keys_for REVIEW 3)" --progress ../progress.sqlite
suite_run progress-report PROGRESS --keys "$(keys_for PROGRESS 3)" --progress ../progress.sqlite
run progress-csv progress --csv --progress ../progress.sqlite
# Comforts kept in a settings file, and the kept values QUIZWORD keeps there.
suite_run settings QUIZWORD --keys "$(keys_for QUIZWORD 3)" --left-handed --settings settings.txt
for what in CURTAIN1:3 CURTAIN2:SCRIPT LETTER:J LETTER:Z SPELL:HAMLET; do
  word=${what//:/-}
  run "export-$word-gif" export "$what" --out sign.gif
  run "export-$word-png" export "$what" --out sign.png --tall --left-handed
  run "export-$word-text" export "$what" --out sign.png --screen-text --colours print --scale 1
done
run export-sheet export SHEET:MOODS --out sheet.png
run export-alphabet export ALPHABET --out alphabet.png --paper letter
run export-own-lesson export ../../fixtures/mine.toml:2 --out mine.gif
run export-wrong export CURTAIN9:1 --out x.gif
run gallery gallery pages --lessons ../../fixtures/folder
run help --help
run export-help export --help

echo "$cases cases, $differences differences"
[ "$differences" -eq 0 ]
