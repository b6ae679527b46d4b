#!/bin/sh
# Runs the program with the planted race and passes only when it stops with a
# ThreadSanitizer report of a data race whose stacks name the planted
# functions (the QHash code they inline comes first, so the report's summary
# line names that, not them).
out=$("$1" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -ne 0 ] || { echo "the planted race ran without a report"; exit 1; }
report=$(printf '%s\n' "$out" | sed -n '/^WARNING: ThreadSanitizer: data race/,/^SUMMARY: /p')
[ -n "$report" ] || { echo "ThreadSanitizer reported no data race"; exit 1; }
printf '%s\n' "$report" | grep -q 'fillUnguardedCache' && printf '%s\n' "$report" | grep -q 'readUnguardedCache' \
    || { echo "ThreadSanitizer did not report the planted race"; exit 1; }
exit 0
