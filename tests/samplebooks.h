#pragma once

// Where the tests and benchmarks find the sample books: real files kept in
// the repository's test data (tests/data/samples, with epub/, pdf/ and
// comic/ below it and each file's source in its SOURCES.md), so that every
// clone runs the same tests on the same books.

#include <QtCore/QString>

namespace SampleBooks {

inline QString dir()
{
    return QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/data/samples");
}

// A sample book by its path below the folder ("epub/moby-dick.epub").
inline QString path(const QString &relative)
{
    return dir() + QLatin1Char('/') + relative;
}

} // namespace SampleBooks
