#!/usr/bin/env bash
# A short tour of the programs, on the sample text shipped beside this script.
# Usage: demo.sh BIN_DIR   (the folder that holds the built programs)
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)

echo "== runsift: the kanji and katakana runs of samples/sample.txt"
iconv -f UTF-8 -t CP932 < "$here/sample.txt" | "$bin/runsift" | iconv -f CP932 -t UTF-8
echo
