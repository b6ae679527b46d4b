#pragma once

#include <QtCore/QString>

#include <functional>

// The marks of imports begun and not yet kept. Before a book's copy is made
// in an account's added-books folder, a mark of the same name is made in
// the folder's ".unfinished" folder; it goes once the database has kept the
// book's row, or once the copy is gone again. A process killed in between
// leaves the mark, and the next start removes each marked copy that no row
// names (and its cover): a killed import leaves no file that no row names,
// and the next drop of the same book gets its own name again. Only files so
// marked are ever removed, by their canonical path inside the folder.
namespace UnfinishedImports {

// "<copy's folder>/.unfinished/<copy's name>".
QString markOf(const QString &copyPath);
// Makes the mark; false when it cannot be made (nothing may then be copied).
bool mark(const QString &copyPath);
// Whether the copy's name is marked (taken by an import under way).
bool isMarked(const QString &copyPath);
// The copy's row is kept, or the copy is gone: its mark goes.
void unmark(const QString &copyPath);

// At start, before any import: for every mark under
// "<booksFolder>/<user id>/added/.unfinished", the marked copy and its
// covers ("<copy>.<12 hex digits>.jpg") are removed unless namedByARow says a
// book's row names the copy (or that cover), however the row spells its
// path; then the mark goes. With keepFiles (the rows
// that might name them were set aside with their library) only the marks
// go. Answers how many copies were removed.
int sweep(const QString &booksFolder, const std::function<bool(const QString &copyPath)> &namedByARow,
          bool keepFiles);

} // namespace UnfinishedImports
