#!/bin/sh
# Runs the program with the planted race and passes only when it stops with a
# ThreadSanitizer report of a data race on the planted cache, whose stacks
# name a planted function (the QHash code they inline comes first, so the
# report's summary line names that, not them). The report always gives the
# stack of the access that found the race; that of the access before it is
# restored from a history of each thread's last events, which on a busy
# machine may have moved past it ("[failed to restore the stack]").
out=$("$1" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -ne 0 ] || { echo "the planted race ran without a report"; exit 1; }
report=$(printf '%s\n' "$out" | sed -n '/^WARNING: ThreadSanitizer: data race/,/^SUMMARY: /p')
[ -n "$report" ] || { echo "ThreadSanitizer reported no data race"; exit 1; }
printf '%s\n' "$report" | grep -q "Location is global '.*unguardedCache'" \
    && printf '%s\n' "$report" | grep -Eq 'fillUnguardedCache|readUnguardedCache' \
    || { echo "ThreadSanitizer did not report the planted race"; exit 1; }
exit 0
