#pragma once

// Shared by the fuzz targets: a Qt application object for the readers that
// want one, temporary files for the readers that take a path, and a check
// that stops the run with a message when an invariant breaks.

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#define FUZZ_CHECK(condition, what)                                                                  \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "broken invariant at %s:%d: %s (%s)\n", __FILE__, __LINE__, what,   \
                         #condition);                                                                \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

namespace Fuzz {

template<typename App = QCoreApplication>
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new App(argc, argv);
}

// A folder of the process's own for the files handed to readers by path.
inline QString scratchDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

inline QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// Reads little-endian numbers off the front of the input; zero past its end.
struct Input
{
    const unsigned char *data;
    size_t size;
    unsigned byte()
    {
        if (!size)
            return 0;
        --size;
        return *data++;
    }
    unsigned u16() { return byte() | (byte() << 8); }
    unsigned u32() { return u16() | (u16() << 16); }
    QByteArray rest() const { return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)); }
};

} // namespace Fuzz
