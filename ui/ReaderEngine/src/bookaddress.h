#pragma once

#include "readerengine_global.h"

#include <QtCore/QUrl>

// Keeps every request of a book's page inside that book's address. A book
// addresses its files from the container's root ("/Images/a.png"), or
// climbs with ".." past its own folders; in the reader's address
// (paperloom://reader/<id>/<path>) either would lose the book's id. Such a
// request goes to the same path inside the book of the page that made it,
// as the container defines these paths; so does a request for another
// book's files.
namespace BookAddress {

// The address `url` is served under when the page whose top is at
// `firstParty` asks for it; `url` itself where it needs no change.
READER_ENGINE_EXPORT QUrl inBook(const QUrl &url, const QUrl &firstParty, const QString &bookScheme);

} // namespace BookAddress
