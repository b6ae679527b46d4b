#!/usr/bin/env bash
# Builds the splitter with the libFuzzer target (clang, sanitizers) into its
# own folder and runs it for a few seconds. A finding fails the test.
# Arguments: clang++, segmenter source folder, fuzz target, work folder, seconds.
set -euo pipefail
cxx=$1 src=$2 target=$3 work=$4 seconds=$5
mkdir -p "$work/corpus"
bin="$work/fuzz_segmenter"
sources=$(find "$src" -name '*.cpp' | sort)
stamp="$work/sources.sha"
sum=$(cat $sources "$target" "$0" | sha256sum | cut -d' ' -f1)
if [ ! -x "$bin" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" $sources "$target" $(pkg-config --cflags --libs icu-uc icu-i18n) -o "$bin"
  echo "$sum" > "$stamp"
fi
# Seeds: sentences, quotations, lists, long paragraphs.
printf 'One. Two.\n\nThree? "Yes." He said (see Fig. 2. And more).' > "$work/corpus/seed1"
printf '1. One. Two.\n2. Three.\n- a\n- b\n\xe2\x80\x9cGo home.\xe2\x80\x9d He left.' > "$work/corpus/seed2"
printf "He said ' no ' twice. It's Bob's. \`\`x'' a@b.cc [12] e.g. The" > "$work/corpus/seed3"
cd "$work"
exec "$bin" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work/corpus"
