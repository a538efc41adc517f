#!/usr/bin/env bash
# The suite's PNGs against the same pictures after a lossless optimiser (optipng -o2): the six
# lessons' sheets, the alphabet's and three strips of held pictures.
# usage: bench/png_size.sh [path/to/kolvari]
# Prints each file's bytes, optipng's and the ratio, then the total (goal: under 1.15).
set -euo pipefail
here=$(dirname "$0")
bin=${1:-$here/../build/default/kolvari}
[[ -x $bin ]] || { echo "png_size: no executable at $bin" >&2; exit 1; }
"$here/../scripts/setup.sh" bench >&2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

for what in SHEET:CURTAIN1 SHEET:CURTAIN2 SHEET:CURTAIN3 SHEET:TRAITS SHEET:MOODS SHEET:HEARTS ALPHABET; do
  "$bin" export "$what" --out "$dir/${what#SHEET:}.png"
done
for what in CURTAIN1:3 HEARTS:1 LETTER:J; do
  "$bin" export "$what" --out "$dir/strip-${what/:/-}.png"
done

ours=0 theirs=0
printf '%-22s %9s %9s %6s\n' picture suite optipng ratio
for f in "$dir"/*.png; do
  cp "$f" "$f.opt"
  optipng -quiet -o2 "$f.opt"
  a=$(stat -c %s "$f") b=$(stat -c %s "$f.opt")
  ours=$((ours + a)) theirs=$((theirs + b))
  printf '%-22s %9d %9d %6.3f\n' "$(basename "$f")" "$a" "$b" "$(bc -l <<<"$a / $b")"
done
printf '%-22s %9d %9d %6.3f\n' "in all" "$ours" "$theirs" "$(bc -l <<<"$ours / $theirs")"
