#pragma once

#include "core_global.h"
#include "utils/qzip/qzip.h"

#include <QtCore/QFile>
#include <QtCore/QIODevice>
#include <QtCore/QString>

#include <memory>

// A read-only, seekable device over one entry of a ZIP archive. Stored
// entries are read straight from the archive; deflated ones are inflated on
// demand, with copies of the inflate state kept along the way so that a
// backward seek restarts near its target instead of at the entry's start.
// Where the entry's data cannot be read (damaged or cut short), the device
// is at its end until it is sought elsewhere: readers that wait for more
// data while a device is not at its end (Qt's XML stream reader, so the SVG
// image reader) would otherwise ask for ever.
class CORE_EXPORT EpubFileDevice : public QIODevice
{
public:
    EpubFileDevice(const QString &epubPath, const QString &entryPath);
    // Over an entry that a reader of the same archive has already located
    // (QZipReader::fileDataLocation): opening reads no directory, so a caller
    // going through many entries lists the archive once, not once an entry.
    EpubFileDevice(const QString &epubPath, const Helpers::QZipReader::FileData &location);
    ~EpubFileDevice() override;

    bool open(QIODevice::OpenMode mode) override;
    qint64 size() const override;
    bool atEnd() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    class Inflater;

    qint64 readFile(qint64 position, char *buffer, qint64 maxSize);

    QString epubPath;
    QString entryPath;
    QFile archiveFile;
    Helpers::QZipReader::FileData location;
    std::unique_ptr<Inflater> inflater;
    qint64 dataSize = 0;
    bool unreadable = false;   // the data at the position reached cannot be read
    bool located = false;      // `location` was given: open() looks nothing up
};
