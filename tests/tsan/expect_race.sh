#!/bin/sh
# Runs the program with the planted race and passes only when it stops with a
# ThreadSanitizer report of that race, named by the function that races.
out=$("$1" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -ne 0 ] || { echo "the planted race ran without a report"; exit 1; }
printf '%s\n' "$out" | grep -q '^SUMMARY: ThreadSanitizer: data race .* in .*touchUnguardedCounter' \
    || { echo "ThreadSanitizer did not report the planted race"; exit 1; }
exit 0
