#pragma once

#include "AppStorage/epub/epubutils.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QThreadPool>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <map>
#include <memory>

class StatisticsWorker;

class EpubChapterIndexAndFragment
{
    Q_GADGET
    QML_VALUE_TYPE(epubChapterIndexAndFragment)
    Q_PROPERTY(int chapterIndex READ chapterIndex WRITE setChapterIndex)
    Q_PROPERTY(QString fragmentId READ fragmentId WRITE setFragmentId)

public:
    int chapterIndex() const { return m_chapterIndex; }
    void setChapterIndex(int index)
    {
        if (m_chapterIndex != index)
            m_chapterIndex = index;
    }
    QString fragmentId() const { return m_fragmentId; }
    void setFragmentId(const QString &id)
    {
        if (m_fragmentId != id)
            m_fragmentId = id;
    }

private:
    int m_chapterIndex = 0;
    QString m_fragmentId;
};

// One open EPUB book for the reader: its spine as a one-column list of
// chapter paths, its package data, and chapter reads on request. The package
// is parsed on the model's own one-thread pool; spine chapters are read by a
// few tasks at once and other entries by one, and answers arrive in batches in
// the order they were asked for.
class EpubDataModel : public QAbstractItemModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ready READ ready NOTIFY dataReady FINAL)
    Q_PROPERTY(bool hasMediaOverlays READ hasMediaOverlays NOTIFY metadataChanged FINAL)
    Q_PROPERTY(QList<int> mediaOverlayChapters READ mediaOverlayChapters NOTIFY metadataChanged FINAL)
    // The book has media overlays and they can play: the overlays and the
    // sound files they play are in the book (hasMediaOverlays alone says
    // the package names them).
    Q_PROPERTY(bool narrationPlayable READ narrationPlayable NOTIFY metadataChanged FINAL)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(QString bookLanguage READ bookLanguage WRITE setBookLanguage NOTIFY bookLanguageChanged FINAL)
    Q_PROPERTY(int localId READ localId WRITE setLocalId NOTIFY localIdChanged FINAL)
    Q_PROPERTY(qulonglong totalCharacterCount READ totalCharacterCount NOTIFY statisticsReady FINAL)
    Q_PROPERTY(QJsonObject metadata READ metadata NOTIFY metadataChanged FINAL)
    Q_PROPERTY(bool pagesWithParagraphs READ pagesWithParagraphs WRITE setPagesWithParagraphs NOTIFY
                   pagesWithParagraphsChanged FINAL)

public:
    static constexpr int ChapterPathRole = Qt::UserRole;

    explicit EpubDataModel(QObject *parent = nullptr);
    ~EpubDataModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool hasMediaOverlays() const { return m_hasMediaOverlays; }
    bool narrationPlayable() const { return m_hasMediaOverlays && !m_narrationSoundMissing; }
    QList<int> mediaOverlayChapters() const;
    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QString bookLanguage() const { return m_bookLanguage; }
    void setBookLanguage(const QString &language);
    int localId() const { return m_localId; }
    void setLocalId(int localId);
    QJsonObject metadata() const { return m_metadata; }
    // Whether the chapterReady answers for chapters of the spine carry the
    // chapters' paragraphs and sentences (true unless turned off). Reading
    // them is most of what a page costs, and only read-aloud needs them: a
    // reader that asks requestParagraphs for a chapter when it reads it
    // aloud turns this off and is served its pages without. Requests already
    // made keep what they were made with.
    bool pagesWithParagraphs() const { return m_pagesWithParagraphs; }
    void setPagesWithParagraphs(bool with);

    // asResource: the entry itself, even where it is in the spine (the
    // picture that a spine picture's page shows); its chapterReady names the
    // path with "?" and EpubUtils::pictureQuery() after it. `admission`,
    // when it holds an EpubUtils::ReadAdmission (the book scheme's for the
    // request it answers), is asked before the entry is inflated.
    Q_INVOKABLE void requestData(const QString &chapterPath, bool asResource = false,
                                 const QVariant &admission = QVariant());
    // The entry as a style sheet, whatever it is (the engine asked for it as
    // one): decoded as the engine decodes a sheet, guarded and served as
    // UTF-8 CSS. Its chapterReady names the path with "?" and
    // EpubUtils::styleSheetQuery() after it.
    Q_INVOKABLE void requestStyleSheet(const QString &chapterPath, const QVariant &admission = QVariant());
    // The paragraphs of a chapter of the spine and their sentences, as
    // requestData gives them, without making the chapter into a page (for
    // read-aloud of a chapter that is not shown). Answered by exactly one
    // paragraphsReady per call, in turn with the chapterReady answers; empty
    // for a path that is no chapter or cannot be read.
    Q_INVOKABLE void requestParagraphs(const QString &chapterPath);
    Q_INVOKABLE QString chapterPathForSpineIndex(int row);
    Q_INVOKABLE int spineIndexForChapterPath(const QString &chapterPath) const;
    Q_INVOKABLE QString cfiPathForChapterIndex(int chapterIndex);
    Q_INVOKABLE EpubChapterIndexAndFragment getChapterIndexAndFragmentFromHref(const QString &href);
    Q_INVOKABLE int chaptersCount() const { return int(m_chapterPaths.size()); }
    Q_INVOKABLE bool isFixedLayout() const { return m_isFixedLayout; }
    Q_INVOKABLE QStringList pageSpreads() const { return m_pageSpreads; }
    // Per spine index, what its itemref says of its layout and spread (empty
    // for the book's).
    Q_INVOKABLE QStringList itemLayouts() const { return m_itemLayouts; }
    Q_INVOKABLE QStringList itemSpreads() const { return m_itemSpreads; }
    Q_INVOKABLE QString spreadPolicy() const;
    Q_INVOKABLE QString pageProgressionDirection() const;
    // Whether the book asks to be scrolled rather than cut into pages
    // (rendition:flow "scrolled-continuous" or "scrolled-doc").
    Q_INVOKABLE bool asksForScrolling() const;
    // Whether it asks to be scrolled one document of its spine at a time
    // (rendition:flow "scrolled-doc"), each document after the other rather
    // than all in one scroll.
    Q_INVOKABLE bool asksForOneDocumentAtATime() const { return m_flow == QLatin1String("scrolled-doc"); }
    // The classes the book styles its narration with (empty for none).
    Q_INVOKABLE QString mediaActiveClass() const { return m_mediaActiveClass; }
    Q_INVOKABLE QString mediaPlaybackActiveClass() const { return m_mediaPlaybackActiveClass; }
    Q_INVOKABLE bool ready() const { return !m_metadata.isEmpty(); }
    Q_INVOKABLE qulonglong totalCharacterCount() const { return m_statistics.totalCharacters; }
    Q_INVOKABLE QList<quint64> characterCountsPerChapter() const { return m_statistics.characterCounts; }
    Q_INVOKABLE QVariantList declaredPageSizes() const;
    // Whether an error the model gave is the refusal of a book whose
    // package is past the reader's bounds.
    Q_INVOKABLE static bool isTooLargeError(const QString &error) { return error == EpubUtils::tooLargeToOpenText(); }
    // The page shown in place of a chapter refused for what it pulls in or
    // made the web engine take (the reader's notice, with the reader's own
    // scripts, so that the view lays it out as any chapter).
    Q_INVOKABLE QByteArray tooLargeChapterPage() const;

    // For native readers of the book (the in-book search): each chapter
    // path with its media type.
    QList<QPair<QString, QString>> spineEntries() const;
    // The book's open archive, shared by every read of it (null before a
    // source is set).
    std::shared_ptr<EpubUtils::EpubArchive> archive() const { return m_archive; }

signals:
    void sourceChanged(QUrl source);
    void dataReady();
    void error(QString error);
    void metadataChanged();
    void localIdChanged();
    void chapterReady(QString chapterPath, EpubChapterParseNode chapterData);
    void paragraphsReady(QString chapterPath, ParagraphData paragraphData);
    void tocReady(QSharedPointer<PdfBookmarkNode> toc);
    void statisticsReady();
    void bookLanguageChanged();
    void pagesWithParagraphsChanged();

private:
    void rebuild();
    void applyPackage(const EpubUtils::OpfMetadata &result);
    void applyStatistics(const EpubUtils::BookStatisticsData &data);
    EpubUtils::ManifestContents manifestItemForPath(const QString &chapterPath) const;
    void deliverReadChapters();
    enum class ReadAs { Entry, Resource, StyleSheet };
    void requestRead(const QString &chapterPath, ReadAs as, bool textOnly,
                     const EpubUtils::ReadAdmission &admission = {});

    QUrl m_source;
    QThreadPool m_threadPool;
    QJsonObject m_metadata;
    QMap<QString, EpubUtils::ManifestContents> m_manifest;
    QMap<QString, QString> m_manifestIdsByHref;
    QStringList m_chapterPaths;
    QStringList m_spineIdRefs;
    EpubUtils::BookStatisticsData m_statistics;
    int m_spineCfiStep = -1;
    int m_localId = -1;
    EpubUtils::SpreadPolicy m_spreadPolicy = EpubUtils::Auto;
    QStringList m_pageSpreads;
    QStringList m_itemLayouts;
    QStringList m_itemSpreads;
    QList<bool> m_itemsCentred;
    QMap<QString, EpubUtils::FontObfuscation> m_obfuscatedFonts;
    QString m_uniqueIdentifier;
    QStringList m_identifiers;
    QSizeF m_viewportSize;
    QString m_pageProgressionDirection;
    QString m_flow;
    QString m_mediaActiveClass;
    QString m_mediaPlaybackActiveClass;
    bool m_isFixedLayout = false;
    bool m_hasMediaOverlays = false;
    bool m_narrationSoundMissing = false;
    bool m_pagesWithParagraphs = true;
    QString m_bookLanguage;
    // Counts completed package loads; statistics of an older load are stale.
    quint64 m_generation = 0;
    // Only the reader's injected scripts carry it (see readEpubArchive).
    QString m_scriptNonce;
    // The spine position of each chapter path (its first, as indexOf finds).
    QHash<QString, int> m_spineIndexes;
    // The book's archive, opened once for all its chapter reads.
    std::shared_ptr<EpubUtils::EpubArchive> m_archive;

    // Chapter requests wait in two lanes. Documents of the spine, whose
    // reading is mostly parsing and sentence splitting, are taken one by one
    // by a few tasks on their lane's pool, so neighbouring chapters are read
    // side by side. Every other entry (pictures, fonts, style sheets) is
    // mostly a large copy out of the archive and goes through a lane of one
    // thread: spread over threads, such buffers come from fresh memory each
    // time and cost more than they gain. The answers reach this thread in
    // request order and in batches: one posted call carries every answer
    // ready since the last one was handled, rather than one task and one
    // event per chapter.
    struct ChapterRequest
    {
        quint64 sequence = 0;
        EpubUtils::ReadEpubArchiveOptions options;
        // The path the answer names: the entry's, with the picture query
        // where it was asked for as a resource.
        QString answerPath;
    };
    struct ReadChapter
    {
        QString chapterPath;
        EpubChapterParseNode record;
        bool textOnly = false;
    };
    struct ReaderLane
    {
        QThreadPool pool;
        int maxReaders = 1;
        std::deque<ChapterRequest> waiting; // guarded by m_requestsMutex
        int activeReaders = 0;              // guarded by m_requestsMutex
    };
    void readWaitingChapters(ReaderLane *lane);
    ReaderLane m_documentLane;
    ReaderLane m_resourceLane;
    quint64 m_nextRequest = 0;                       // this thread only
    quint64 m_nextDelivery = 0;                      // this thread only
    // For each package read under way, oldest first, the first request made
    // after it began: those answers wait for the package, as a request made
    // while a book opens is answered after dataReady.
    std::deque<quint64> m_packageReads;              // this thread only
    QMutex m_requestsMutex;
    std::map<quint64, ReadChapter> m_readChapters;   // guarded by m_requestsMutex
    bool m_deliveryPosted = false;                   // guarded by m_requestsMutex
    bool m_closing = false;                          // guarded by m_requestsMutex
};

Q_DECLARE_METATYPE(EpubChapterIndexAndFragment)
