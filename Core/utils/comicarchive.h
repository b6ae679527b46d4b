#pragma once

#include "core_global.h"

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <memory>
#include <utility>

// Comic archives (ZIP, RAR 4 and RAR 5): recognising them, listing their
// pages with sizes and metadata, and decoding single pages.
namespace ComicArchive {

enum Format : int {
    Unknown = 0,
    Zip = 1,
    Rar = 2
};

struct Metadata
{
    QString title;
    QList<std::pair<QString, QString>> series; // (series name, number in it)
    QString summary;
    QString publisher;
    QStringList genres;
    QString language;

    bool operator==(const Metadata &) const = default;
};

struct Page
{
    QString path;
    QSize size;
    bool doublePage = false;
    QString bookmark;

    bool operator==(const Page &) const = default;
};

struct Contents
{
    using Page = ComicArchive::Page;

    QString error;
    bool rightToLeft = false;
    QList<Page> pages;
    Metadata metadata;
};

// The kind of the file at path, from its first bytes.
CORE_EXPORT Format format(const QString &path);
// Reads the archive's page list, page sizes, reading direction and metadata.
CORE_EXPORT Contents read(const QString &path);
// Whether an entry path names a page image.
CORE_EXPORT bool isPagePath(const QString &path);

// Serves single pages of one archive, from several threads at once. RAR
// archives, which read only forward, keep one open handle between calls and a
// cache of recent entries and of the pages near the one asked for.
class CORE_EXPORT Reader
{
public:
    Reader(const QString &path, const QList<QString> &pages);
    ~Reader();

    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    QByteArray fileData(const QString &name, QString *error);
    QImage readPage(const QString &name, const QSize &size, QString *error);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

// One page of an archive, without keeping a reader.
CORE_EXPORT QImage readPage(const QString &archivePath, const QString &pagePath, const QSize &size,
                            QString *error);

} // namespace ComicArchive
