import QtQuick
import Network

// The service objects the shell hands the main window, all under one
// service holder pointed at the fake service.
RestService {
    id: rest

    property int user: 0

    timeout: 3000

    readonly property var windowProperties: ({
        booksSearchRestApi: booksSearch,
        libraryBooksRestApi: libraryBooks,
        libraryFacetsRestApi: libraryFacets,
        librarySeriesRestApi: librarySeries,
        libraryShelvesRestApi: libraryShelves,
        friendListsRestApi: friendLists,
        libraryHighlightsRestApi: libraryHighlights,
        libraryReviewsRestApi: libraryReviews,
        lendingLibrariesRestApi: lendingLibraries,
        lendingBooksRestApi: lendingBooks,
        bookUploadsRestApi: bookUploads,
        userProfileRestApi: userProfile,
        bookEditsRestApi: bookEdits,
        readingTimeRestApi: readingTime,
        readerPositionRestApi: readingPosition,
        remoteVoicesApi: remoteVoices,
        remoteTtsCredentialsApi: ttsCredentials,
        highlightsRestApi: highlights,
        highlightColorsRestApi: highlightColors
    })

    BooksSearch { id: booksSearch }
    LibraryBooks { id: libraryBooks; userId: rest.user }
    LibraryFacets { id: libraryFacets }
    LibrarySeries { id: librarySeries }
    LibraryShelves { id: libraryShelves }
    FriendLists { id: friendLists }
    LibraryHighlights { id: libraryHighlights }
    LibraryReviews { id: libraryReviews }
    LendingLibraries { id: lendingLibraries }
    LendingBooks { id: lendingBooks }
    BookUploads { id: bookUploads }
    UserProfile { id: userProfile }
    BookEdits { id: bookEdits }
    ReadingTime { id: readingTime }
    ReadingPosition { id: readingPosition; userId: rest.user }
    RemoteVoices { id: remoteVoices }
    RemoteTtsCredentials { id: ttsCredentials; userId: rest.user }
    Highlights { id: highlights; userId: rest.user }
    HighlightColors { id: highlightColors }
}
