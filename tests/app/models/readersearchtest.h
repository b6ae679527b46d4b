#pragma once

// Running a reader search (EPUB or PDF) to its end as its list would, and
// reading back where its results lie.

#include "models/readersearch.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

namespace ReaderSearchTest {

// Searches `phrase` and asks for more at every pause, as the list does at
// its end, until the whole document is searched; false after `timeoutMs`.
inline bool searchAll(ReaderSearch &search, const QString &phrase, int timeoutMs)
{
    search.search(phrase);
    QElapsedTimer timer;
    timer.start();
    while (!search.complete()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        if (!search.searching())
            search.loadMore();
        QTest::qWait(5);
    }
    return true;
}

// The chapter (EPUB) or page (PDF) of each result, in the list's order.
inline QList<int> chapterIndexes(const ReaderSearch &search)
{
    QList<int> indexes;
    for (int row = 0; row < search.count(); ++row)
        indexes << search.get(row).value("chapterIndex").toInt();
    return indexes;
}

} // namespace ReaderSearchTest
