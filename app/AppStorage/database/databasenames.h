/*
 * Holds the identifiers that the database code puts into its SQL through QString::arg, because a
 * bound placeholder such as :userId can carry a value but not a table or column name. The
 * constants are inline, so the source files that include this header share one object for each.
 * Changing a text here changes the statements built from it, but does not rename anything in a
 * database file that already exists.
 */
#pragma once

#include <QtCore/QString>

// The names of the local database's tables and columns. Every SQL text is a
// fixed template filled from these, so that a name lives in one place.
namespace DbNames {

inline const QString ConnectionName = QStringLiteral("SettingsConnection");
inline const QString DriverName = QStringLiteral("QSQLCIPHER");
inline const QString FileName = QStringLiteral("settings.db");
inline constexpr int SchemaVersion = 9;
inline constexpr int GuestUserId = 0;

// tables
inline const QString Version = QStringLiteral("version");
inline const QString Settings = QStringLiteral("settings");
inline const QString CoverImage = QStringLiteral("cover_image");
inline const QString UserMetadata = QStringLiteral("user_metadata");
inline const QString Books = QStringLiteral("books");
inline const QString ReadingPositions = QStringLiteral("reading_positions");
inline const QString Highlights = QStringLiteral("highlights");
inline const QString Reviews = QStringLiteral("reviews");
inline const QString HighlightColors = QStringLiteral("highlight_colors");
inline const QString Bookmarks = QStringLiteral("bookmarks");
inline const QString BookmarksByBook = QStringLiteral("bookmarks_by_book");
inline const QString ReaderSettings = QStringLiteral("reader_settings");
inline const QString ReadingTime = QStringLiteral("reading_time");
inline const QString Shelves = QStringLiteral("shelves");
inline const QString SmartShelves = QStringLiteral("smart_shelves");
inline const QString Series = QStringLiteral("series");
inline const QString MadeFiles = QStringLiteral("made_files");

// indexes
inline const QString UrlIndex = QStringLiteral("url_index");
inline const QString UserIdByToken = QStringLiteral("user_id_by_token");
inline const QString HighlightsByBook = QStringLiteral("highlights_by_book");

// columns
inline const QString CurrentVersion = QStringLiteral("current_version");
inline const QString Key = QStringLiteral("key");
inline const QString Metadata = QStringLiteral("metadata");
inline const QString Id = QStringLiteral("id");
inline const QString Url = QStringLiteral("url");
inline const QString CreatedAt = QStringLiteral("created_at");
inline const QString AccessedAt = QStringLiteral("accessed_at");
inline const QString Cover = QStringLiteral("cover");
inline const QString UserId = QStringLiteral("user_id");
inline const QString Token = QStringLiteral("token");
// In books this is the book's number on this computer. A row of reviews carries the same number,
// so the two tables are joined on local_id = local_id.
inline const QString LocalId = QStringLiteral("local_id");
// The service's number for a row. The statements that send data test it with > 0, which leaves out
// both NULL and 0.
inline const QString RemoteId = QStringLiteral("remote_id");
// Where the book's file lies. The review code reads NULL and an empty text alike as a book without
// a file here.
inline const QString Path = QStringLiteral("path");
inline const QString SyncedAt = QStringLiteral("synced_at");
inline const QString HighlightsSince = QStringLiteral("highlights_since");
// For reviews, the milliseconds since the epoch of the last change made here, or 0 for a row first
// stored from the service.
inline const QString Timestamp = QStringLiteral("timestamp");
inline const QString SyncStatus = QStringLiteral("sync_status");
inline const QString AddedAt = QStringLiteral("added_at");
// In reading_time this points at the local_id of books, so that join needs both names.
inline const QString LocalBookId = QStringLiteral("local_book_id");
inline const QString BookId = QStringLiteral("book_id");
inline const QString Color = QStringLiteral("color");
// Has the same text as the table Bookmarks, under a C++ name of its own.
inline const QString BookmarksColumn = QStringLiteral("bookmarks");
inline const QString ReaderType = QStringLiteral("reader_type");
inline const QString LoggedAt = QStringLiteral("logged_at");
inline const QString Duration = QStringLiteral("duration");
inline const QString Online = QStringLiteral("online");
inline const QString Foreground = QStringLiteral("foreground");
inline const QString Listening = QStringLiteral("listening");

// the one row of global settings
inline const QString GlobalSettingsKey = QStringLiteral("global");
// Set once the covers kept black from see-through pictures have been mended.
inline const QString CoversOnWhiteKey = QStringLiteral("covers_on_white");
// The books folder in which every file the rows name was last found.
inline const QString BooksFolderKey = QStringLiteral("books_folder");

} // namespace DbNames
