#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "booksort.h"

// One book search as a list: the service's (or, offline, the local
// database's) pages of books, taken in one at a time from the owner, with the
// books added here and not uploaded yet placed among them in the search's own
// order. It does no I/O: it asks with requestNextPage and the owner answers
// with addBooksPage carrying the same request chain id. Every model is known
// to the book catalogue for its whole life.
class BookSearchModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int totalBooks READ totalBooks NOTIFY totalBooksChanged FINAL)
    Q_PROPERTY(int serverTotal READ serverTotal NOTIFY serverTotalChanged FINAL)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY isFetchingChanged FINAL)
    Q_PROPERTY(qlonglong requestChainId READ requestChainId NOTIFY requestChainIdChanged FINAL)
    Q_PROPERTY(int maximumPages READ maximumPages WRITE setMaximumPages NOTIFY maximumPagesChanged FINAL)
    Q_PROPERTY(QJsonArray pendingUploads READ pendingUploads WRITE setPendingUploads NOTIFY pendingUploadsChanged
                   FINAL)
    Q_PROPERTY(QVariantMap searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged FINAL)

public:
    enum BookSearchRoles {
        LocalIdRole = Qt::UserRole + 1,
        RemoteIdRole,
        TitleRole,
        CoverRole,
        CoverUrlRole,
        BlurHashRole,
        AuthorRole,
        SummaryRole,
        CategoriesRole,
        LanguageRole,
        LanguageCodeRole,
        FormatRole,
        ContentTypeRole,
        TagsRole,
        DownloadSizeRole,
        IsDownloadedRole,
        ExpiresAtRole,
        PathRole,
        BookEntryRole,
        PublishedAtRole,
        PublisherRole,
        ReadingProgressRole,
        UploadRole,
        SeriesRole,
        IsArticleRole,
        SourceUrlRole,
        LoanSourceRole,
        ReturnableRole,
    };
    Q_ENUM(BookSearchRoles)

    explicit BookSearchModel(QObject *parent = nullptr);
    ~BookSearchModel() override;

    Q_INVOKABLE int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Q_INVOKABLE void fetchMore(const QModelIndex &parent = {}) override;
    Q_INVOKABLE bool canFetchMore(const QModelIndex &parent = {}) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void addBooksPage(const QJsonArray &booksPage, int currentPage, int booksPerPage, int totalBooks,
                                  qlonglong requestChainId);
    Q_INVOKABLE void resetAndRequestBooks();
    Q_INVOKABLE void refreshBooks();
    Q_INVOKABLE void clearBooks();
    Q_INVOKABLE void stopFetchingBecauseOfNetworkErrors();
    Q_INVOKABLE void markBookAsDeleted(int remoteBookId);
    Q_INVOKABLE QJsonObject metadataForRemoteId(int remoteId) const;
    Q_INVOKABLE QJsonObject metadataForLocalId(int localId) const;
    Q_INVOKABLE int localIdForRemoteId(int remoteId) const;
    // The row of the book of that local id, or -1: where a view finds the
    // card of a book it is asked to give the keyboard to.
    Q_INVOKABLE int rowForLocalId(int localId) const;
    Q_INVOKABLE bool updateBook(const QJsonObject &book);

    int totalBooks() const { return m_totalBooks; }
    int serverTotal() const { return m_serverTotal; }
    bool isFetching() const { return m_isFetching; }
    qlonglong requestChainId() const { return m_requestChainId; }
    int maximumPages() const { return m_maximumPages; }
    void setMaximumPages(int pages);
    QJsonArray pendingUploads() const { return m_pendingUploads; }
    void setPendingUploads(const QJsonArray &books);
    QVariantMap searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QVariantMap &query);

signals:
    void requestNextPage(int page, qlonglong requestChainId);
    void totalBooksChanged();
    void serverTotalChanged();
    void requestChainIdChanged();
    void maximumPagesChanged();
    void pendingUploadsChanged();
    void searchQueryChanged();
    void shelfRefreshRequested();
    void isFetchingChanged();

private:
    QJsonObject rowAt(int row) const { return m_shownBooks.at(row).toObject(); }
    int rowForIds(int remoteId, int localId) const;
    int sortedRowFor(const QJsonObject &book, int skipRow) const;
    bool isInSortedPlace(int row, const QJsonObject &book) const;
    bool sortsBefore(const QJsonObject &a, const QJsonObject &b) const;
    bool matchesSearchQuery(const QJsonObject &book) const;
    int waitingRowFor(int localId) const;
    void settleLinkedLocals();
    QList<QJsonObject> localBooksBefore(const QJsonObject *bound, const QList<QJsonObject> &page) const;
    QList<QJsonObject> mergeSorted(const QList<QJsonObject> &page, const QList<QJsonObject> &locals) const;
    void replaceRows(const QList<QJsonObject> &books);
    void refreshLocalBooks();
    void updateTotals();
    bool allPagesLoaded() const;
    void setFetching(bool fetching);
    void insertRow(int row, const QJsonObject &book);
    void removeRowAt(int row);
    void moveRowTo(int from, int to);
    void replaceRow(int row, const QJsonObject &book);

    QJsonArray m_pendingUploads;
    QVariantMap m_searchQuery;
    // The order m_searchQuery asks for, read once when it is set: a book
    // placed among a thousand rows compares a thousand times.
    BookSortSpec m_sortSpec = bookSortSpec({});
    QList<QJsonObject> m_localBooks;
    QSet<int> m_shownLocalIds;
    QJsonArray m_shownBooks;
    int m_lastPage = 0;
    int m_pageTotal = 0;
    int m_totalBooks = 0;
    int m_uploadedSinceLastPage = 0;
    int m_serverTotal = -1;
    bool m_totalKnown = false;
    int m_booksPerPage = 0;
    qint64 m_requestChainId = 0;
    int m_maximumPages = 0;
    bool m_isFetching = false;
    bool m_firstPageReplaces = false;

    static qint64 s_lastRequestChainId;
};
