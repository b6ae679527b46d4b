#pragma once

// Internals shared by the comic archive listing and the page reader.

#include "comicarchive.h"

#include <QtCore/QByteArray>

#include <functional>
#include <memory>
#include <optional>

struct archive;
struct archive_entry;
struct avifDecoder;
struct avifImage;
class QImageReader;

namespace ComicArchive {

struct ArchiveDeleter
{
    void operator()(archive *handle) const;
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveDeleter>;

struct AvifDecoderDeleter
{
    void operator()(avifDecoder *decoder) const;
};
using AvifDecoderHandle = std::unique_ptr<avifDecoder, AvifDecoderDeleter>;

// ComicInfo entries (and other metadata) above this size are not read.
constexpr qint64 MaxMetadataSize = 4194304;
// Pages are held whole in memory; entries beyond this are not pages we read.
constexpr qint64 MaxPageBytes = qint64(256) << 20;

ArchiveHandle openRar(const QString &path, QString &error);
QString archiveErrorString(archive *handle);
QString rarEntryPath(archive_entry *entry);
std::optional<QByteArray> readEntryData(archive *handle, const std::function<bool(const QByteArray &)> &stop);
bool hasHiddenComponent(const QString &path);
QSize orientedImageSize(QImageReader &reader);
bool isAvif(const QByteArray &data);
AvifDecoderHandle createAvifDecoder(const QByteArray &data);

} // namespace ComicArchive
