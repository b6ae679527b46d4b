#!/usr/bin/env bash
# Builds the splitter with ThreadSanitizer into its own folder, apart from the
# main build, and runs the first-use test under it. A report fails the test.
# Arguments: C++ compiler, segmenter source folder, driver, work folder.
set -euo pipefail
cxx=$1 src=$2 driver=$3 work=$4
mkdir -p "$work/obj"
launcher=""
if command -v ccache >/dev/null; then
  launcher=ccache
  export CCACHE_DIR=${CCACHE_DIR:-/var/cache/paperloom-ccache}
  mkdir -p "$CCACHE_DIR" 2>/dev/null && [ -w "$CCACHE_DIR" ] || export CCACHE_DIR=$work/ccache
  export CCACHE_BASEDIR=$(cd "$src/.." && pwd) CCACHE_NOHASHDIR=true
fi
flags="-std=c++20 -O1 -g -fsanitize=thread -I$src $(pkg-config --cflags icu-uc icu-i18n)"
export cxx launcher flags work
objects=()
while IFS= read -r f; do objects+=("$work/obj/$(echo "$f" | sha1sum | cut -c1-12).o"); done < <(find "$src" -name '*.cpp' | sort; echo "$driver")
{ find "$src" -name '*.cpp' | sort; echo "$driver"; } | xargs -P "$(nproc)" -I{} sh -c \
  'o="$work/obj/$(echo "{}" | sha1sum | cut -c1-12).o"; $launcher $cxx $flags -c "{}" -o "$o"'
"$cxx" -fsanitize=thread "${objects[@]}" $(pkg-config --libs icu-uc icu-i18n) -o "$work/tsan_segmenter"
TSAN_OPTIONS="halt_on_error=1 exitcode=66" exec "$work/tsan_segmenter"
