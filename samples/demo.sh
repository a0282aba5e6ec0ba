#!/usr/bin/env bash
# A short tour of the programs, on the sample text shipped beside this script.
# Usage: demo.sh BIN_DIR   (the folder that holds the built programs)
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)

echo "== runsift: the kanji and katakana runs of samples/sample.txt"
cat "$here/sample.txt"
echo "-- gives these runs, one a line (shown here joined by spaces) --"
iconv -f UTF-8 -t CP932 < "$here/sample.txt" | "$bin/runsift" | iconv -f CP932 -t UTF-8 | paste -sd ' ' -
echo
echo "== sonifex: a 440 Hz tone of half a second, as 8-bit WAV"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN { for (i = 0; i < 4000; i++) print int(128 + 100 * sin(2 * 3.14159265 * 440 * i / 8000)) }' |
  "$bin/sonifex" "$work/tone.wav"
echo "tone.wav: $(wc -c < "$work/tone.wav") bytes; its header and first samples:"
od -A d -t x1 "$work/tone.wav" | sed -n 1,4p
echo
echo "== chattora: two runs in a fresh directory; the second learns from the first"
mkdir "$work/chat"
(cd "$work/chat" && "$bin/chattora" > first.txt && "$bin/chattora" | iconv -f CP932 -t UTF-8)
echo "morph.txt now holds $(wc -l < "$work/chat/morph.txt") lines; it begins:"
sed -n 1,8p "$work/chat/morph.txt" | iconv -f CP932 -t UTF-8 | paste -sd ' ' -
echo
echo "== morphcut: a corpus seeded from samples/story.txt (40 sentences, about 500 words)"
mkdir "$work/seeded"
iconv -f UTF-8 -t CP932 < "$here/story.txt" | "$bin/morphcut" > "$work/seeded/morph.txt"
echo "morph.txt holds $(wc -l < "$work/seeded/morph.txt") lines; chattora learns from them and from itself:"
for run in 1 2; do
  echo "-- run $run, its first five lines --"
  (cd "$work/seeded" && "$bin/chattora" > "run$run.txt" && head -n 5 "run$run.txt" | iconv -f CP932 -t UTF-8)
done
