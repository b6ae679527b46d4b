#pragma once

#include "pdfbookmarknode.h"
#include "utils/comicarchive.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

// One comic archive for the comic view: its pages, reading direction, spread
// hints and sizes, read off the GUI thread, and the page URLs that the comic
// page image provider serves once the book is registered with it.
class ComicBook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(bool ready READ ready NOTIFY loaded FINAL)
    Q_PROPERTY(QString error READ error NOTIFY loaded FINAL)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY loaded FINAL)
    Q_PROPERTY(QString direction READ direction NOTIFY loaded FINAL)
    Q_PROPERTY(QStringList pageSpreads READ pageSpreads NOTIFY loaded FINAL)
    Q_PROPERTY(QVariantList pageSizes READ pageSizes NOTIFY loaded FINAL)

public:
    explicit ComicBook(QObject *parent = nullptr);
    ~ComicBook() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);

    bool ready() const { return m_bookKey != 0; }
    QString error() const { return m_contents.error; }
    int pageCount() const { return int(m_contents.pages.size()); }
    QString direction() const;
    QStringList pageSpreads() const;
    QVariantList pageSizes() const;

    Q_INVOKABLE QUrl pageUrl(int index) const;

signals:
    void sourceChanged();
    void loaded();
    void tocReady(QSharedPointer<PdfBookmarkNode> toc);

private:
    void finishRead(QFutureWatcher<ComicArchive::Contents> *watcher);
    void setContents(const ComicArchive::Contents &contents);
    void clear();

    QUrl m_source;
    ComicArchive::Contents m_contents;
    QSize m_defaultPageSize;
    int m_bookKey = 0;
    QFutureWatcher<ComicArchive::Contents> *m_watcher = nullptr;
};
