#!/usr/bin/env bash
# A class of thirty at a real record store on loopback (tests/lrs): each learner joins, takes
# CURTAIN1's test on one of three days (and some QUIZABC), and sends; the teacher's report is
# made once from the record store and once from the thirty learners' CSV files. Says whether
# the two are the same (CSV, matrix and page), how long each took, and leaves in OUT the
# report, the matrix, the page and a picture of it printed by Chromium headless.
#   bench/class_report_thirty.sh [BUILD] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci-gcc}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
kolvari=$PWD/$build/kolvari
work=$(mktemp -d)
exec 3> >(node tests/lrs/lrs.js >"$work/lrs.out" 2>"$work/lrs.err")
trap 'exec 3>&-; rm -rf "$work"' EXIT
until [[ -s $work/lrs.out ]]; do sleep 0.1; done
endpoint=$(sed 's/.*"endpoint":"\([^"]*\)".*/\1/' "$work/lrs.out")
echo "Class-s3cret" >"$work/secret"
names=(Ada Ben Cleo Dev Eli Fay Gus Hana Ivo Jo Kai Lea Milo Nia Otto Pia Quin Rosa Sam Tia
       Uma Vic Wes Xia Yara Zed Ana Bo Cy Dee)
days=(2027-01-04 2027-01-05 2027-01-06)
for i in "${!names[@]}"; do
  "$kolvari" class join --lrs "$endpoint" --key teacher --homepage https://school.example/drama \
    --name "${names[$i]}" --secret-file "$work/secret" --class "$work/$i/class" >/dev/null
done
# Each learner's keys: a digit at the first try and another at the second, by learner, so
# that the class has every outcome; all thirty at once.
runs=()
for i in "${!names[@]}"; do
  a=$(( (i % 7) + 1 )); b=$(( ((i * 3) % 7) + 1 ))
  keys="3{ENTER}$(for _ in $(seq 12); do printf '{WAIT 3}%s{WAIT 3}%s' $a $b; done){WAIT 5}N"
  (
    "$kolvari" CURTAIN1 --headless --keys "$keys" --progress "$work/$i/p.sqlite" \
      --class "$work/$i/class" --date "${days[$((i % 3))]}" >/dev/null
    if (( i % 4 == 0 )); then
      "$kolvari" QUIZABC --headless --keys "$(for _ in $(seq 22); do printf '{WAIT 3}A'; done){WAIT 3}N" \
        --progress "$work/$i/p.sqlite" --class "$work/$i/class" --date "${days[$((i % 3))]}" >/dev/null
    fi
  ) &
  runs+=($!)
done
# The runs only: a bare wait would wait for the record store too.
wait "${runs[@]}"
for i in "${!names[@]}"; do
  "$kolvari" class send --class "$work/$i/class" --progress "$work/$i/p.sqlite" >/dev/null
  "$kolvari" progress --csv --progress "$work/$i/p.sqlite" --class "$work/$i/class" \
    >"$work/${names[$i]}.csv"
done
answers=$(for i in "${!names[@]}"; do sqlite3 "$work/$i/p.sqlite" 'SELECT count(*) FROM answers'; done |
          awk '{ n += $1 } END { print n }')
now() { date +%s%N; }
lrs=(class report --lrs "$endpoint" --key teacher --secret-file "$work/secret")
files=(class report --from "$work"/*.csv)
start=$(now)
"$kolvari" "${lrs[@]}" --csv >"$out/report-lrs.csv"
lrs_ms=$(( ($(now) - start) / 1000000 ))
start=$(now)
"$kolvari" "${files[@]}" --csv >"$out/report-files.csv"
files_ms=$(( ($(now) - start) / 1000000 ))
"$kolvari" "${lrs[@]}" --matrix >"$out/matrix-lrs.csv"
"$kolvari" "${files[@]}" --matrix >"$out/matrix-files.csv"
"$kolvari" "${lrs[@]}" --html "$out/page-lrs" >/dev/null
"$kolvari" "${files[@]}" --html "$out/page-files" >/dev/null
same() { cmp -s "$1" "$2" && echo same || echo DIFFERENT; }
echo "answers kept by the thirty: $answers"
echo "report rows: $(($(wc -l <"$out/report-lrs.csv") - 1)), matrix rows: $(($(wc -l <"$out/matrix-lrs.csv") - 1))"
echo "from the record store: ${lrs_ms} ms; from the thirty files: ${files_ms} ms"
echo "report: $(same "$out/report-lrs.csv" "$out/report-files.csv"), matrix: $(same "$out/matrix-lrs.csv" "$out/matrix-files.csv"), page: $(same "$out/page-lrs/index.html" "$out/page-files/index.html")"
chromium --headless --disable-gpu --no-sandbox --hide-scrollbars --window-size=1100,1700 \
  --screenshot="$out/class-report.png" "file://$out/page-lrs/index.html" >/dev/null 2>&1 || true
chromium --headless --disable-gpu --no-sandbox --print-to-pdf="$out/class-report.pdf" \
  --no-pdf-header-footer "file://$out/page-lrs/index.html" >/dev/null 2>&1 || true
echo "in $out: report-*.csv, matrix-*.csv, page-*/index.html, class-report.png, class-report.pdf"
