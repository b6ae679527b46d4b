/*
 * Prints a highlight entry's fields in one parenthesised group for debug output.
 */
#include "highlightentry.h"

QDebug operator<<(QDebug debug, const HighlightEntry &entry)
{
    // Restores the caller's stream settings on return, so nospace() does not affect later output.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "( localId: " << entry.localId << ", remoteId: " << entry.remoteId
                    << ", syncStatus: " << entry.syncStatus << ", timestamp: " << entry.timestamp
                    << ", addedAt: " << entry.addedAt << ", localBookId: " << entry.localBookId
                    << ", metadata: " << entry.metadata << ")";
    return debug;
}
