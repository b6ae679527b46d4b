/*
 * Presents lent books, kept as JSON records by PagesModel, to QML views and formats a single
 * record for a book page. A view asks data() for one role of one row, and the value is read from
 * the record on the spot, so nothing is cached here. Changes to a book go through updateBook() to
 * the base class, which holds the rows. details() stands apart from the rows and works on whatever
 * record it is given.
 */
#include "lendingbooksmodel.h"

#include "recordvalues.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

LendingBooksModel::LendingBooksModel(QObject *parent)
    : PagesModel(QLatin1String("id"), 0, parent)
{
}

QVariant LendingBooksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // A record without a cover object gives an empty one here, so the two cover roles need no
    // check of their own.
    const QJsonObject &record = recordAt(index.row());
    const QJsonObject cover = record.value(QLatin1String("cover")).toObject();
    switch (role) {
    case IdRole:
        return RecordValues::wholeNumber(record.value(QLatin1String("id")), -1);
    case TitleRole:
        return RecordValues::text(record.value(QLatin1String("title")));
    case AuthorRole:
        return authorLine(record);
    case CoverUrlRole:
        return RecordValues::text(cover.value(QLatin1String("url")));
    case BlurhashRole:
        return RecordValues::text(cover.value(QLatin1String("blurhash")));
    case BookshelfBookIdRole:
        return RecordValues::wholeNumber(record.value(QLatin1String("bookshelf_book_id")), -1);
    case BookRole:
        return record;
    default:
        return {};
    }
}

// A role reaches QML only with a name here and a value from its case in data(), so the two must
// change together. The id goes out as bookId, since id is a reserved word in QML.
QHash<int, QByteArray> LendingBooksModel::roleNames() const
{
    return {
        {IdRole, "bookId"},         {TitleRole, "title"},         {AuthorRole, "authorName"},
        {CoverUrlRole, "coverUrl"}, {BlurhashRole, "blurhash"},   {BookshelfBookIdRole, "bookshelfBookId"},
        {BookRole, "book"},
    };
}

void LendingBooksModel::setLoadsMoreAsAsked(bool value)
{
    // Leaving early on an unchanged value keeps the notify signal to real changes, so bindings on
    // the property are not run again for nothing.
    if (m_loadsMoreAsAsked == value)
        return;
    m_loadsMoreAsAsked = value;
    setLoadsMoreOnlyWhenAsked(value ? 1 : 0);
    emit loadsMoreAsAskedChanged();
}

void LendingBooksModel::updateBook(int id, const QJsonObject &fields)
{
    // A lent book has one id, so it fills both id places of updateRow(), where
    // LibraryHighlightsModel gives a local and a remote id.
    updateRow(id, id, fields);
}

QVariantMap LendingBooksModel::details(const QJsonObject &book) const
{
    const QString code = RecordValues::text(book.value(QLatin1String("language")));
    // Both two-letter and three-letter codes are understood: "en" and "eng" each give "English".
    // An empty code is kept out of the lookup, which would otherwise take it for any language.
    const QString language =
        code.isEmpty() ? QString()
                       : QLocale::languageToString(QLocale::codeToLanguage(code, QLocale::AnyLanguageCode));
    // The date as written: a book published at 23:30 UTC keeps its day
    // whatever the computer's time zone.
    const QDateTime published =
        QDateTime::fromString(RecordValues::text(book.value(QLatin1String("published_at"))), Qt::ISODateWithMs);
    // The fixed locale keeps the month in English whatever the system's language:
    // "2024-03-05T23:30:00Z" becomes "March 05, 2024". A missing or unreadable date gives an empty
    // string.
    const QString publishedAt = published.isValid()
                                    ? QLocale(QLocale::English, QLocale::UnitedStates)
                                          .toString(published.date(), QStringLiteral("MMMM dd, yyyy"))
                                    : QString();
    return {
        {QStringLiteral("authorName"), authorLine(book)},
        {QStringLiteral("language"), language},
        {QStringLiteral("publishedAt"), publishedAt},
    };
}
