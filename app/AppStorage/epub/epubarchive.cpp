// The archive of one loaded book (EpubArchive), shared by every chapter
// read of it: opened and its directory read once, on first use, an entry
// found by its exact name or its canonical form, and its bytes or first
// bytes read within a bound, inflated outside the archive's lock.
// Takes: the zip reader (qzip/qzip.h). Gives: EpubArchive, to the chapter's
// preparation (epubchapterprep.cpp) and its bounds
// (epubchapterprepbounds.cpp).

#include "epubutils.h"
#include "qzip/qzip.h"

namespace EpubUtils {

EpubArchive::EpubArchive(const QUrl &bookUrl)
    : m_bookUrl(bookUrl)
{
}

EpubArchive::~EpubArchive() = default;

void EpubArchive::openLocked()
{
    if (m_opened)
        return;
    m_opened = true;
    const QString localPath = m_bookUrl.isLocalFile() ? m_bookUrl.toLocalFile() : QString();
    if (localPath.isEmpty())
        return;
    m_zip = std::make_unique<Helpers::QZipReader>(localPath, QIODevice::ReadOnly);
    if (!m_zip->isReadable())
        return;
    const auto entries = m_zip->fileInfoList();
    m_paths.reserve(entries.size());
    m_sizes.reserve(entries.size());
    for (const auto &info : entries) {
        m_paths.insert(info.path);
        m_sizes.insert(info.path, info.size);
        // The first entry of each form answers for it.
        const QString canonical = canonicalEntryName(info.path);
        if (!m_canonicalNames.contains(canonical))
            m_canonicalNames.insert(canonical, info.path);
    }
}

QString EpubArchive::entryNameLocked(const QString &path) const
{
    if (m_paths.contains(path))
        return path;
    return m_canonicalNames.value(canonicalEntryName(path));
}

qint64 EpubArchive::entrySize(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return m_sizes.value(entryNameLocked(path), -1);
}

bool EpubArchive::isReadable()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return m_zip && m_zip->isReadable();
}

bool EpubArchive::contains(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return !entryNameLocked(path).isEmpty();
}

QString EpubArchive::readableEntryLocked(const QString &path)
{
    openLocked();
    if (!m_zip || !m_zip->isReadable())
        return QString();
    return entryNameLocked(path);
}

QByteArray EpubArchive::fileData(const QString &path)
{
    return fileData(path, Helpers::QZipReader::MaxInflatedSize);
}

QByteArray EpubArchive::fileData(const QString &path, qint64 maxSize)
{
    Helpers::QZipReader::PackedEntry packed;
    {
        QMutexLocker lock(&m_mutex);
        const QString name = readableEntryLocked(path);
        if (name.isEmpty())
            return QByteArray();
        packed = m_zip->packedData(name, maxSize);
    }
    // Inflating and checking need no device: readers on other threads go on
    // meanwhile.
    return Helpers::QZipReader::unpack(packed);
}

QByteArray EpubArchive::fileHead(const QString &path, qint64 bytes)
{
    Helpers::QZipReader::PackedEntry packed;
    {
        QMutexLocker lock(&m_mutex);
        const QString name = readableEntryLocked(path);
        if (name.isEmpty())
            return QByteArray();
        packed = m_zip->packedHead(name, bytes);
    }
    return Helpers::QZipReader::unpack(packed);
}

} // namespace EpubUtils
