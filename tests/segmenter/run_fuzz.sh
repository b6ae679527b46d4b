#!/usr/bin/env bash
# Builds the splitter with the libFuzzer target (clang, sanitizers) into its
# own folder, apart from the main g++ build, and runs it for a few seconds, or
# (runs=N, as the suite runs it) for N inputs from a fixed seed, from its
# seeds alone, the process's addresses fixed: the same inputs on every
# machine. A finding fails the test.
# Arguments: clang++, segmenter source folder, fuzz target, work folder, seconds or runs=N.
set -euo pipefail
cxx=$1 src=$2 target=$3 work=$4 seconds=$5
length=(-max_total_time="$seconds")
fixed=()
case "$seconds" in
  runs=*)
    rm -rf "$work/corpus"
    # Mutations from compared values follow whatever was compared.
    length=(-runs="${seconds#runs=}" -seed=1 -use_cmp=0 -use_memmem=0)
    setarch "$(uname -m)" -R true 2>/dev/null && fixed=(setarch "$(uname -m)" -R) ;;
esac
mkdir -p "$work/corpus" "$work/obj"
bin="$work/fuzz_segmenter"
launcher=""
if command -v ccache >/dev/null; then
  launcher=ccache
  export CCACHE_DIR=${CCACHE_DIR:-/var/cache/paperloom-ccache}
  mkdir -p "$CCACHE_DIR" 2>/dev/null && [ -w "$CCACHE_DIR" ] || export CCACHE_DIR=$work/ccache
  # Paths relative to the checkout, so other clones (CI) hit the same entries.
  export CCACHE_BASEDIR=$(cd "$src/.." && pwd) CCACHE_NOHASHDIR=true
fi
flags="-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I$src $(pkg-config --cflags icu-uc icu-i18n)"
export cxx launcher flags work
# One object per source, compiled in parallel (through ccache when there is one).
objects=()
while IFS= read -r f; do objects+=("$work/obj/$(echo "$f" | sha1sum | cut -c1-12).o"); done < <(find "$src" -name '*.cpp' | sort; echo "$target")
{ find "$src" -name '*.cpp' | sort; echo "$target"; } | xargs -P "$(nproc)" -I{} sh -c \
  'o="$work/obj/$(echo "{}" | sha1sum | cut -c1-12).o"; $launcher $cxx $flags -c "{}" -o "$o"'
"$cxx" -fsanitize=fuzzer,address,undefined "${objects[@]}" $(pkg-config --libs icu-uc icu-i18n) -o "$bin"
# Seeds: sentences, quotations, lists, long paragraphs.
printf 'One. Two.\n\nThree? "Yes." He said (see Fig. 2. And more).' > "$work/corpus/seed1"
printf '1. One. Two.\n2. Three.\n- a\n- b\n\xe2\x80\x9cGo home.\xe2\x80\x9d He left.' > "$work/corpus/seed2"
printf "He said ' no ' twice. It's Bob's. \`\`x'' a@b.cc [12] e.g. The" > "$work/corpus/seed3"
cd "$work"
exec "${fixed[@]+"${fixed[@]}"}" "$bin" "${length[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work/corpus"
