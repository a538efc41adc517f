#!/usr/bin/env bash
# A batch of 50 statements to a real record store on loopback (tests/lrs), sent by
# `kolvari class send` (a process: its start, the store, libcurl loaded, the POST, the rows
# marked sent) against a bare POST of the same 50 statements by curl (a process too), each
# batch of new ids. Prints the median of ROUNDS (default 15) of each, in milliseconds.
#   bench/lrs_batch.sh [BUILD] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci-gcc}
rounds=${2:-15}
kolvari=$PWD/$build/kolvari
work=$(mktemp -d)
exec 3> >(node tests/lrs/lrs.js >"$work/lrs.out" 2>"$work/lrs.err")
trap 'exec 3>&-; rm -rf "$work"' EXIT
until [[ -s $work/lrs.out ]]; do sleep 0.1; done
endpoint=$(sed 's/.*"endpoint":"\([^"]*\)".*/\1/' "$work/lrs.out")
control=$(sed 's/.*"control":"\([^"]*\)".*/\1/' "$work/lrs.out")
echo secret >"$work/secret"
"$kolvari" class join --lrs "$endpoint" --key bench --homepage https://school.example \
  --name bench --secret-file "$work/secret" --class "$work/class" >/dev/null
keys="3{ENTER}$(for _ in $(seq 12); do printf '{WAIT 3}1{WAIT 3}2'; done){WAIT 5}N"
now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] / 1e6 }'; }
store=$work/progress.sqlite
: >"$work/send" && : >"$work/bare"
for round in $(seq "$rounds"); do
  # 50 statements queued: the record store away while they are made.
  curl -s -X POST "${control}stop" >/dev/null
  for _ in 1 2 3 4 5; do
    "$kolvari" CURTAIN1 --headless --keys "$keys" --progress "$store" --class "$work/class" 2>/dev/null
  done
  sqlite3 "$store" "UPDATE outbox SET state = 'sent' WHERE state = 'queued' AND id NOT IN
    (SELECT id FROM outbox WHERE state = 'queued' ORDER BY id LIMIT 50)"
  curl -s -X POST "${control}start" >/dev/null
  # The same statements with new ids, for the bare POST.
  sqlite3 "$store" "SELECT statement FROM outbox WHERE state = 'queued' ORDER BY id" |
    python3 -c 'import sys, uuid, json
rows = [json.loads(l) for l in sys.stdin]
for r in rows: r["id"] = str(uuid.uuid4())
print(json.dumps(rows))' >"$work/batch.json"
  start=$(now)
  "$kolvari" class send --class "$work/class" --progress "$store" >/dev/null
  echo $(($(now) - start)) >>"$work/send"
  start=$(now)
  status=$(curl -s -o /dev/null -w '%{http_code}' -u bench:secret -H 'Content-Type: application/json' \
    -H 'X-Experience-API-Version: 1.0.3' --data-binary @"$work/batch.json" "${endpoint}statements")
  echo $(($(now) - start)) >>"$work/bare"
  [[ $status == 200 ]] || { echo "bare POST: $status" >&2; exit 1; }
done
echo "batch of 50 by kolvari class send: $(median <"$work/send") ms (median of $rounds)"
echo "bare POST of the same by curl:     $(median <"$work/bare") ms"
