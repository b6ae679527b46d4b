/*
 * Fills a fake lending service with four libraries, a few books and one loan, then drives the
 * built program by mouse clicks from the bookshelf to the library list, a library's page and the
 * lent book's page. Each stop is checked twice: by the requests the fake recorded and by a
 * comparison with a named reference. The steps form a chain, since every click lands on a fixed
 * point of the page the step before it opened. Seeded ids and slugs come back in the expected
 * requests, so data and checks must change together.
 */
#include "fakeservice.h"
#include "programdriver.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

// The book count is stored as given and not worked out from the seeded books: the press claims 12
// and has none here. Joined and can_join are set apart from each other, as in the club's false and
// true.
QJsonObject library(int id, const char *slug, const char *name, const char *type, bool joined, bool canJoin,
                    int bookCount)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("slug"), QString::fromUtf8(slug)},
                       {QStringLiteral("name"), QString::fromUtf8(name)},
                       {QStringLiteral("type"), QString::fromUtf8(type)},
                       {QStringLiteral("joined"), joined},
                       {QStringLiteral("can_join"), canJoin},
                       {QStringLiteral("book_count"), bookCount},
                       {QStringLiteral("logo_url"), QString()}};
}

// Used both as an entry in the list of libraries and as the library nested in each lending book,
// so that the two agree.
QJsonObject town()
{
    QJsonObject t = library(1, "town", "Town Library", "public", true, true, 4);
    t.insert(QStringLiteral("description"), QStringLiteral("Open to all.\nSee https://town.example/hours."));
    t.insert(QStringLiteral("disclaimer"), QStringLiteral("Loans last two weeks."));
    return t;
}

// The lists are ids of book lists, and shelfCopy is the id of the user's own copy, with 0 for
// none. The title goes into the summary's HTML unescaped, so a title with < or & would change the
// markup.
QJsonObject lendingBook(int id, const char *title, const QJsonArray &lists, int shelfCopy = 0)
{
    // The creation day comes from the id: 101 % 20 is 1, which gives 2024-01-11, and 105 gives
    // 2024-01-15. The sum stays within 10 to 29 for ids from 0 up, so the day has two digits; ids
    // 20 apart share a date.
    QJsonObject book{{QStringLiteral("id"), id},
                     {QStringLiteral("title"), QString::fromUtf8(title)},
                     {QStringLiteral("authors"), QJsonArray{QJsonObject{{QStringLiteral("name"),
                                                                          QStringLiteral("Ann Author")}}}},
                     {QStringLiteral("categories"), QJsonArray{QJsonObject{{QStringLiteral("id"), 7},
                                                                             {QStringLiteral("name"),
                                                                              QStringLiteral("Poetry")}}}},
                     {QStringLiteral("cover"), QJsonObject{{QStringLiteral("url"), QString()},
                                                           {QStringLiteral("blurhash"), QString()}}},
                     {QStringLiteral("summary"), QStringLiteral("<p>A book about ") + QString::fromUtf8(title)
                                                     + QStringLiteral(".</p>")},
                     {QStringLiteral("format"), QStringLiteral("epub")},
                     {QStringLiteral("publisher_name"), QStringLiteral("Harbour Press")},
                     {QStringLiteral("language"), QStringLiteral("fr")},
                     {QStringLiteral("published_at"), QStringLiteral("2021-03-05T10:00:00Z")},
                     {QStringLiteral("tags"), QJsonArray{QStringLiteral("sea")}},
                     {QStringLiteral("created_at"), QStringLiteral("2024-01-%1").arg(10 + id % 20)},
                     {QStringLiteral("library"), town()},
                     {QStringLiteral("book_list_ids"), lists}};
    // A book without a copy lacks the key altogether instead of carrying a 0.
    if (shelfCopy > 0)
        book.insert(QStringLiteral("bookshelf_book_id"), shelfCopy);
    return book;
}

// The lending records of a user who is a member of the town's library and
// has one of its books on loan; the other libraries show the other kinds of
// access. The lent copy is also among the account's own books.
void seed(FakeService &fake)
{
    fake.setCollection(QStringLiteral("lending/libraries"),
                       QJsonArray{town(),
                                  library(2, "club", "Reading Club", "invitation", false, true, 1),
                                  library(3, "press", "Press Shelf", "subscription", false, false, 12),
                                  library(4, "guild", "Guild Archive", "private", false, false, 0)});
    // Id 11 is the one the books below name in their list ids. Gulls names none, so one book
    // belongs to no list.
    fake.setCollection(QStringLiteral("lending/book-lists"),
                       QJsonArray{QJsonObject{{QStringLiteral("id"), 11},
                                              {QStringLiteral("name"), QStringLiteral("Staff Picks")},
                                              {QStringLiteral("library"), QStringLiteral("town")}}});
    fake.setCollection(QStringLiteral("lending/books"),
                       QJsonArray{lendingBook(101, "Tides", QJsonArray{11}),
                                  lendingBook(102, "Harbour Lights", QJsonArray{11}),
                                  lendingBook(104, "Gulls", QJsonArray{}),
                                  lendingBook(105, "Lent Already", QJsonArray{11}, 9001)});
    // The category, author and tag repeat what lendingBook() writes into every book; a change
    // there is needed here too.
    fake.setCollection(QStringLiteral("lending/libraries/town/categories"),
                       QJsonArray{QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral("Poetry")}}});
    fake.setCollection(QStringLiteral("lending/libraries/town/authors"), QJsonArray{QStringLiteral("Ann Author")});
    fake.setCollection(QStringLiteral("lending/libraries/town/tags"), QJsonArray{QStringLiteral("sea")});
    fake.setCollection(QStringLiteral("lending/books/105/related"),
                       QJsonArray{lendingBook(101, "Tides", QJsonArray{11}), lendingBook(104, "Gulls", QJsonArray{})});
    // Id 9001 ties this entry to lending book 105, and the test waits for a search for exactly
    // this id.
    fake.setCollection(QStringLiteral("books"),
                       QJsonArray{QJsonObject{
                           {QStringLiteral("id"), 9001},
                           {QStringLiteral("title"), QStringLiteral("Lent Already")},
                           {QStringLiteral("authors"), QJsonArray{QJsonObject{{QStringLiteral("name"),
                                                                                QStringLiteral("Ann Author")}}}},
                           {QStringLiteral("format"), QStringLiteral("epub")},
                           {QStringLiteral("expires_at"), QStringLiteral("2026-03-05T12:00:00Z")},
                           {QStringLiteral("added_at"), QStringLiteral("2026-01-02T10:00:00.000Z")},
                           {QStringLiteral("formats"),
                            QJsonArray{QJsonObject{{QStringLiteral("content_type"), QStringLiteral("application/epub+zip")},
                                                   {QStringLiteral("download_size"), 1258291}}}}}});
}

// Tells whether such a search was sent at any time since the start, not when. A body without the
// query or the key yields an undefined value, which equals no string, so it counts as no match.
// The comparison minds the JSON type as well.
bool sawSearchOf(const FakeService &fake, const QString &path, const QString &key, const QJsonValue &value)
{
    for (const FakeRequest &r : fake.requests()) {
        if (r.method == "POST" && r.pathString() == path
            && r.json().toObject().value(QLatin1String("query")).toObject().value(key) == value)
            return true;
    }
    return false;
}

} // namespace

// The online libraries in the built program, reached as a signed-in person
// reaches them: from the bookshelf header's Libraries to the list of
// libraries, into a library and on to the page of a book lent to them.
class ProgramLibrariesTest : public QObject
{
    Q_OBJECT

private slots:
    void signedInUserBrowsesTheLibraries()
    {
        Session session;
        session.begin();
        // The names refer to the session's own members, so output gathered in seen stays with the
        // session.
        auto &[fake, profile, app, seen] = session;
        const int userId = fake.addUser(QStringLiteral("reader@example.org"), QStringLiteral("password1"))
                               .value(QLatin1String("id"))
                               .toInt();
        // Must come before the start, as the program asks for books while it comes up.
        seed(fake);
        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        // Gives the zero check below its meaning: before the shelf has been asked for, a count of
        // zero would only show that the program had not got that far.
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        // The section is made the first time it shows: nothing asked before.
        QCOMPARE(fake.requestCount("POST", QStringLiteral("lending/libraries/search")), 0);
        // A recorded request does not prove that its answer is on the screen yet, and the click
        // below goes by position.
        QTest::qWait(1500);

        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        focusWindow(window);

        // Libraries, in the header beside Shelf.
        click(window, QPoint(403, 32));
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("lending/libraries/search")) >= 1, 20000);
        // The list asked carries the account's token.
        for (const FakeRequest &r : fake.requests()) {
            // The wait above guarantees at least one such request, so this loop cannot pass by
            // finding none.
            if (r.pathString() == QLatin1String("lending/libraries/search"))
                QVERIFY(fake.isValidToken(r.bearer()));
        }
        compareWithReference(app, seen, QStringLiteral("libraries-list"));

        // The town's card opens its page: its lists and its books.
        click(window, QPoint(libraryCard.x(), libraryCard.y()));
        // The query holds the library's slug, not its id 1. The book and list searches are awaited
        // separately, so either may come first.
        QTRY_VERIFY_WITH_TIMEOUT(sawSearchOf(fake, QStringLiteral("lending/books/search"), QStringLiteral("library"),
                                             QStringLiteral("town")),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sawSearchOf(fake, QStringLiteral("lending/book-lists/search"),
                                             QStringLiteral("library"), QStringLiteral("town")),
                                 20000);
        compareWithReference(app, seen, QStringLiteral("library-page"));

        // The lent book's card opens its page, which shows the user's copy
        // from the bookshelf and when the loan ends.
        click(window, QPoint(lentBookCard.x(), lentBookCard.y()));
        // The 105 in the path also shows that the click hit the right card.
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("GET", QStringLiteral("lending/books/105/related")) >= 1, 20000);
        // The macro evaluates the whole expression again at each try, so the lambda walks the
        // requests recorded by then.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const FakeRequest &r : fake.requests()) {
                    // The shelf already posted to this path at the start, so only the ids tell
                    // this request apart. They must be the one-element array [9001]; a longer list
                    // does not match.
                    if (r.method == "POST" && r.pathString() == QLatin1String("books/search")
                        && r.json().toObject().value(QLatin1String("query")).toObject().value(QLatin1String("ids"))
                               == QJsonArray{9001})
                        return true;
                }
                return false;
            }(),
            20000);
        compareWithReference(app, seen, QStringLiteral("lent-book-page"));

        // Searches all output gathered since the start, so a fault on an earlier page fails here
        // too. The match is a plain, case-sensitive substring: any line containing "unavailable"
        // is enough.
        for (const char *fault : {"is not a type", "unavailable", "ReferenceError", "TypeError",
                                  "not available", "Cannot read property", "Binding loop"})
            QVERIFY2(!seen.contains(fault), seen.constData());
        // Comes after the search for faults, so what the program prints while closing is not
        // judged.
        stop(app);
    }

private:
    // Where the pictures put the town's card and the lent book's card.
    const QPoint libraryCard{177, 260};
    // Both points depend on the layout the seeded data produces; adding or reordering libraries,
    // lists or books can move a card from under its click.
    const QPoint lentBookCard{701, 372};
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here
// for its meta-object code to be built.
QTEST_MAIN(ProgramLibrariesTest)
#include "tst_program_libraries.moc"
