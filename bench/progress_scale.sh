#!/usr/bin/env bash
# The progress store from a thousand answers to a million, as ratios: REVIEW's way to its first
# item and PROGRESS's questions against their time at 1 k (goal: within 2 x at 1 M), opening
# against a bare open (goal: within 2 x), one answer against a bare transaction of the same
# rows (goal: within 1.2 x), and `kolvari progress --csv` against the sqlite3 shell's full read,
# in time and memory (goal: within 2 x).
# usage: bench/progress_scale.sh [BUILD_DIR]   (default build/default; needs progress_bench)
set -euo pipefail
here=$(dirname "$0")
build=${1:-$here/../build/default}
"$here/../scripts/setup.sh" bench >&2
json=$(mktemp)
stores=$(mktemp -d)
trap 'rm -rf "$json" "$stores"' EXIT
PROGRESS_BENCH_DIR=$stores "$build/progress_bench" --benchmark_min_time=0.3 --benchmark_format=json >"$json" 2>/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    name, n = b["name"].split("/")[:2]
    runs[(name, int(n))] = b["real_time"]
sizes = sorted({n for _, n in runs})
print(f"{'answers':>9} {'open ms':>8} {'x bare':>7} {'review ms':>10} {'x 1k':>6} {'progress ms':>12} {'x 1k':>6} {'record ms':>10} {'x bare':>7} {'full read ms':>13}")
for n in sizes:
    r = lambda k: runs[(k, n)]
    print(f"{n:>9} {r('BM_Open'):8.3f} {r('BM_Open') / r('BM_BareOpen'):7.2f} "
          f"{r('BM_ReviewFirstItem'):10.3f} {r('BM_ReviewFirstItem') / runs[('BM_ReviewFirstItem', sizes[0])]:6.2f} "
          f"{r('BM_Progress'):12.3f} {r('BM_Progress') / runs[('BM_Progress', sizes[0])]:6.2f} "
          f"{r('BM_Record'):10.3f} {r('BM_Record') / r('BM_BareTransaction'):7.2f} {r('BM_FullRead'):13.3f}")
PY
# The CSV of the largest store, streamed, against the sqlite3 shell's read of its answers.
store=$stores/progress-1000000.sqlite
if [[ -f $store ]]; then
  read -r ours_s ours_kb < <(/usr/bin/time -f "%e %M" "$build/kolvari" progress --csv --progress "$store" 2>&1 >/dev/null | tail -n 1)
  read -r shell_s shell_kb < <(/usr/bin/time -f "%e %M" sqlite3 "$store" "SELECT * FROM answers" 2>&1 >/dev/null | tail -n 1)
  echo "progress --csv at 1 M: ${ours_s} s, ${ours_kb} KB; sqlite3 shell: ${shell_s} s, ${shell_kb} KB"
fi
