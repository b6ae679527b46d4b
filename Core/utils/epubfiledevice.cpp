#include "epubfiledevice.h"

#include <QtCore/QDebug>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <cstring>
#include <vector>

namespace {
constexpr qint64 ChunkSize = 65536;
}

class EpubFileDevice::Inflater
{
public:
    struct State
    {
        qint64 inputPos = 0;
        qint64 outputPos = 0;
        z_stream stream;
    };

    Inflater(QIODevice *file, const Helpers::QZipReader::FileData &location)
        : file(file)
        , location(location)
        , checkpointInterval(std::max<qint64>(1048576, location.uncompressedSize / 256))
    {
        std::memset(&stream, 0, sizeof(stream));
    }

    ~Inflater()
    {
        if (streamReady)
            inflateEnd(&stream);
        for (const auto &checkpoint : checkpoints)
            inflateEnd(&checkpoint->stream);
    }

    Q_DISABLE_COPY_MOVE(Inflater)

    bool start(State *checkpoint)
    {
        std::memset(&stream, 0, sizeof(stream));
        const int ret = checkpoint ? inflateCopy(&stream, &checkpoint->stream)
                                   : inflateInit2(&stream, -MAX_WBITS);
        if (ret != Z_OK) {
            qWarning() << "EpubFileDevice: inflater error" << ret;
            return false;
        }
        streamReady = true;
        // The copied input pointer points into a buffer of an earlier moment.
        stream.next_in = nullptr;
        stream.avail_in = 0;
        inputPos = checkpoint ? checkpoint->inputPos : 0;
        outputPos = checkpoint ? checkpoint->outputPos : 0;
        return true;
    }

    qint64 inflate(char *buffer, qint64 n)
    {
        qint64 sum = 0;
        while (sum < n) {
            // With all input taken in, the stream may still owe output (the
            // rest of a back-reference cut by the last read), so inflate
            // runs on without new input until it stops making progress.
            const qint64 chunk = stream.avail_in == 0 ? std::min(location.compressedSize - inputPos, ChunkSize) : 0;
            if (chunk > 0) {
                if (!file->seek(location.dataOffset + inputPos) || file->read(inputBuffer, chunk) != chunk) {
                    qWarning() << "EpubFileDevice: compressed data ends at" << inputPos;
                    return -1;
                }
                stream.next_in = reinterpret_cast<Bytef *>(inputBuffer);
                stream.avail_in = uInt(chunk);
                inputPos += chunk;
            }
            if (buffer) {
                stream.next_out = reinterpret_cast<Bytef *>(buffer + sum);
                stream.avail_out = uInt(std::min<qint64>(n - sum, std::numeric_limits<uInt>::max()));
            } else {
                stream.next_out = reinterpret_cast<Bytef *>(discardBuffer);
                stream.avail_out = uInt(std::min(n - sum, ChunkSize));
            }
            const uInt before = stream.avail_out;
            const int ret = ::inflate(&stream, Z_NO_FLUSH);
            const qint64 produced = before - stream.avail_out;
            outputPos += produced;
            sum += produced;
            if (ret == Z_STREAM_END)
                return sum;
            if (ret != Z_OK && ret != Z_BUF_ERROR) {
                qWarning() << "EpubFileDevice: inflate error" << ret << (stream.msg ? stream.msg : "");
                return -1;
            }
            if (produced == 0 && stream.avail_in == 0 && inputPos >= location.compressedSize) {
                qWarning() << "EpubFileDevice: compressed data ends at" << inputPos;
                return -1;
            }
            const qint64 lastCheckpoint = checkpoints.empty() ? 0 : checkpoints.back()->outputPos;
            if (outputPos >= lastCheckpoint + checkpointInterval) {
                auto state = std::make_unique<State>();
                std::memset(&state->stream, 0, sizeof(state->stream));
                state->inputPos = inputPos - stream.avail_in;
                state->outputPos = outputPos;
                if (inflateCopy(&state->stream, &stream) == Z_OK)
                    checkpoints.push_back(std::move(state));
            }
        }
        return sum;
    }

    qint64 readAt(qint64 position, char *buffer, qint64 maxSize)
    {
        if (position >= location.uncompressedSize)
            return 0;
        auto after = std::upper_bound(checkpoints.begin(), checkpoints.end(), position,
                                      [](qint64 pos, const std::unique_ptr<State> &s) { return pos < s->outputPos; });
        State *nearest = after == checkpoints.begin() ? nullptr : std::prev(after)->get();

        const bool keepLive = streamReady && position >= outputPos && (!nearest || nearest->outputPos <= outputPos);
        if (!keepLive) {
            if (streamReady) {
                inflateEnd(&stream);
                streamReady = false;
            }
            if (!start(nearest))
                return -1;
        }
        const qint64 skip = position - outputPos;
        if (skip > 0) {
            const qint64 skipped = inflate(nullptr, skip);
            if (skipped < 0)
                return -1;
            if (skipped != skip) {
                // The deflate stream ended before the size the archive gives.
                qWarning() << "EpubFileDevice: entry data ends at" << outputPos;
                return -1;
            }
        }
        return inflate(buffer, std::min(location.uncompressedSize - position, maxSize));
    }

private:
    QIODevice *file;
    Helpers::QZipReader::FileData location;
    qint64 checkpointInterval;
    z_stream stream;
    bool streamReady = false;
    qint64 inputPos = 0;
    qint64 outputPos = 0;
    std::vector<std::unique_ptr<State>> checkpoints;
    char inputBuffer[ChunkSize];
    char discardBuffer[ChunkSize];
};

EpubFileDevice::EpubFileDevice(const QString &epubPath, const QString &entryPath)
    : epubPath(epubPath)
    , entryPath(entryPath)
    , archiveFile(epubPath)
{
}

EpubFileDevice::EpubFileDevice(const QString &epubPath, const Helpers::QZipReader::FileData &location)
    : epubPath(epubPath)
    , archiveFile(epubPath)
    , location(location)
    , located(true)
{
}

EpubFileDevice::~EpubFileDevice() = default;

bool EpubFileDevice::open(QIODevice::OpenMode mode)
{
    if (mode != QIODevice::ReadOnly)
        return false;
    if (!located) {
        Helpers::QZipReader reader(epubPath, mode);
        location = reader.fileDataLocation(entryPath);
    }
    if (location.dataOffset < 0 || !archiveFile.open(QIODevice::ReadOnly)) {
        qWarning() << "EpubFileDevice: cannot read" << entryPath << "in" << epubPath;
        return false;
    }
    if (location.deflated)
        inflater = std::make_unique<Inflater>(&archiveFile, location);
    dataSize = location.uncompressedSize;
    unreadable = false;
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 EpubFileDevice::size() const
{
    return dataSize;
}

bool EpubFileDevice::atEnd() const
{
    return unreadable || QIODevice::atEnd();
}

bool EpubFileDevice::seek(qint64 pos)
{
    unreadable = false;
    return QIODevice::seek(pos);
}

qint64 EpubFileDevice::readData(char *data, qint64 maxSize)
{
    const qint64 read = readFile(pos(), data, maxSize);
    if (read < 0 || (read == 0 && maxSize > 0 && pos() < dataSize))
        unreadable = true;
    return read;
}

qint64 EpubFileDevice::writeData(const char *, qint64)
{
    return -1;
}

qint64 EpubFileDevice::readFile(qint64 position, char *buffer, qint64 maxSize)
{
    if (inflater)
        return inflater->readAt(position, buffer, maxSize);
    const qint64 n = std::min(location.uncompressedSize - position, maxSize);
    if (n <= 0)
        return 0;
    if (!archiveFile.seek(location.dataOffset + position))
        return -1;
    return archiveFile.read(buffer, n);
}
