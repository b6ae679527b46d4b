// The page size a fixed-layout chapter declares: a viewport's content, else
// the view box of a drawing that comes before any picture, read from the
// chapter's tags without parsing it.
// Takes: a chapter's bytes. Gives: declaredPageSize(), viewportContentSize(),
// to the book's statistics (epubbookstatistics.cpp) and the reader.

#include "epubutils.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <cmath>

#include <optional>

namespace EpubUtils {

namespace {

QSizeF viewBoxSize(const QString &viewBox)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList parts = viewBox.split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return {};
    const double width = parts[2].toDouble();
    const double height = parts[3].toDouble();
    return width > 0 && height > 0 ? QSizeF(width, height) : QSizeF();
}

QHash<QString, QString> parseTagAttributes(const QString &tag)
{
    static const QRegularExpression pattern(QStringLiteral("([\\w:-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    QHash<QString, QString> attributes;
    auto it = pattern.globalMatch(tag);
    while (it.hasNext()) {
        const auto match = it.next();
        const bool doubleQuoted = match.capturedStart(2) >= 0;
        attributes.insert(match.captured(1).toLower(), doubleQuoted ? match.captured(2) : match.captured(3));
    }
    return attributes;
}

} // namespace

QSizeF viewportContentSize(const QString &content)
{
    double width = 0;
    double height = 0;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    // A viewport's sizes are numbers of pixels, not CSS lengths: whatever
    // follows the number ("px", "mm", "em") is ignored, as the engine
    // ignores it, so that a page reads as large as the engine draws it.
    static const QRegularExpression lengths(QStringLiteral("^([0-9]*\\.?[0-9]+)"));
    const QStringList entries = content.split(separators, Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = entry.left(eq).trimmed().toLower();
        double &slot = key == QLatin1String("width") ? width : key == QLatin1String("height") ? height : width;
        if ((key != QLatin1String("width") && key != QLatin1String("height")) || slot > 0)
            continue;
        const auto match = lengths.match(entry.mid(eq + 1).trimmed());
        if (!match.hasMatch())
            continue;
        const double number = match.captured(1).toDouble();
        if (std::isfinite(number) && number > 0)
            slot = number;
    }
    return width > 0 && height > 0 ? QSizeF(width, height) : QSizeF();
}

namespace {

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the tag name `name` (ASCII, lower case) at `at`, followed by
// no word character, ignoring case as a case-insensitive regular expression
// over the decoded text would (where an "s" also matches U+017F); -1 when
// another name stands there.
qsizetype tagNameAt(const QByteArray &d, qsizetype at, QByteArrayView name)
{
    qsizetype i = at;
    for (const char c : name) {
        if (i < d.size() && (d.at(i) == c || d.at(i) == c - ('a' - 'A'))) {
            ++i;
        } else if (c == 's' && i + 1 < d.size() && d.at(i) == '\xC5' && d.at(i + 1) == '\xBF') {
            i += 2;
        } else {
            return -1;
        }
    }
    return i < d.size() && isWordByte(d.at(i)) ? -1 : i - at;
}

// The next tag from `from` on whose name is one of `names`, to its ">", as
// "<(name|...)\b[^>]*>" finds it ignoring case: its text, and which name.
// Read in the document's UTF-8, with no copy of it as text; `from` moves past
// the tag.
std::optional<std::pair<QString, int>> nextTag(const QByteArray &d, qsizetype &from,
                                               std::initializer_list<QByteArrayView> names)
{
    for (qsizetype p = d.indexOf('<', from); p >= 0; p = d.indexOf('<', p + 1)) {
        int which = 0;
        for (const QByteArrayView name : names) {
            const qsizetype length = tagNameAt(d, p + 1, name);
            if (length >= 0) {
                const qsizetype close = d.indexOf('>', p + 1 + length);
                if (close < 0)
                    return std::nullopt; // no tag can end further on either
                from = close + 1;
                return std::make_pair(QString::fromUtf8(d.constData() + p, close + 1 - p), which);
            }
            ++which;
        }
    }
    return std::nullopt;
}

} // namespace

QSizeF declaredPageSize(const QByteArray &chapter)
{
    qsizetype from = 0;
    while (const auto meta = nextTag(chapter, from, {"meta"})) {
        const auto attributes = parseTagAttributes(meta->first);
        if (attributes.value(QStringLiteral("name")).compare(QLatin1String("viewport"), Qt::CaseInsensitive) != 0)
            continue;
        const QSizeF size = viewportContentSize(attributes.value(QStringLiteral("content")));
        if (!size.isEmpty())
            return size;
    }
    from = 0;
    const auto graphic = nextTag(chapter, from, {"svg", "img"});
    if (graphic && graphic->second == 0)
        return viewBoxSize(parseTagAttributes(graphic->first).value(QStringLiteral("viewbox")));
    return {};
}

} // namespace EpubUtils
