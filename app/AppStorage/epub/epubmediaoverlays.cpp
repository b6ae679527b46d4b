// A chapter's media overlay (its SMIL file) and the clock values it gives:
// takes the overlay's path in the book, its bytes and the chapter's path;
// gives the chapter's clips, each a fragment of the chapter and the stretch
// of a sound file that narrates it, bounded in number (a narration past its
// bound is left out whole).

#include "epubutils.h"

#include "epubutils_p.h"
#include "epubxml_p.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>

#include <cmath>

namespace EpubUtils {

namespace {

using Private::attribute;
using Private::localName;

} // namespace

qint64 parseClockValue(const QString &value)
{
    if (value.isEmpty())
        return -1;
    auto warn = [&value] {
        qCWarning(lcEpub) << "could not parse time value: " << value;
        return qint64(-1);
    };
    // A clock value is a time from the start of the audio: negative or
    // endless numbers (and ones past any audio file) are no clock values.
    auto milliseconds = [&warn](double ms) {
        constexpr double longest = 1e15; // some 30,000 years
        return std::isfinite(ms) && ms >= 0 && ms <= longest ? qint64(ms) : warn();
    };
    bool ok = false;
    const double plain = value.toDouble(&ok);
    if (ok)
        return milliseconds(plain * 1000);
    struct Suffix
    {
        QLatin1StringView text;
        double factor;
    };
    static const Suffix suffixes[] = {{QLatin1StringView("ms"), 1},
                                      {QLatin1StringView("s"), 1000},
                                      {QLatin1StringView("min"), 60000},
                                      {QLatin1StringView("h"), 3600000}};
    for (const Suffix &suffix : suffixes) {
        if (value.endsWith(suffix.text)) {
            const double number = value.chopped(suffix.text.size()).toDouble(&ok);
            return ok ? milliseconds(number * suffix.factor) : warn();
        }
    }
    if (!value.contains(QLatin1Char(':')))
        return -1;
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() != 2 && parts.size() != 3)
        return warn();
    double total = 0;
    int next = 0;
    if (parts.size() == 3) {
        const int hours = parts[0].toInt(&ok);
        if (!ok) {
            qCWarning(lcEpub) << "Could not parse hour: " << parts[0];
            return -1;
        }
        total += double(hours) * 3600000;
        next = 1;
    }
    const int minutes = parts[next].toInt(&ok);
    if (!ok) {
        qCWarning(lcEpub) << "Could not parse minutes: " << parts[next];
        return -1;
    }
    const double seconds = parts[next + 1].toDouble(&ok);
    if (!ok)
        return warn();
    if (minutes < 0 || seconds < 0 || total < 0)
        return warn();
    total += double(minutes) * 60000 + seconds * 1000;
    return milliseconds(total);
}

QList<SmilChapterEntry> parseSmilContent(const QString &smilPath, const QByteArray &smilData,
                                         const QString &documentPath)
{
    QList<SmilChapterEntry> entries;
    if (smilData.isEmpty()) {
        qCWarning(lcEpub) << "smil content is empty";
        return entries;
    }
    // Paths compared as the files they name, escaped or not.
    const auto plain = [](const QString &path) { return QUrl::fromPercentEncoding(path.toUtf8()); };
    const QString ownDocument = plain(documentPath);
    QXmlStreamReader xml(smilData);
    auto readPar = [&] {
        SmilChapterEntry entry;
        bool otherDocument = false;
        while (xml.readNextStartElement()) {
            const QString name = localName(xml);
            if (name == QLatin1String("text")) {
                const QStringList parts = attribute(xml, QLatin1String("src")).split(QLatin1Char('#'));
                entry.fragmentId = parts.size() > 1 ? parts[1] : QString();
                const QString document = parts.value(0);
                otherDocument = !ownDocument.isEmpty() && !document.isEmpty()
                                && plain(resolveHref(smilPath, document)) != ownDocument;
            } else if (name == QLatin1String("audio")) {
                entry.audioSrc = resolveHref(smilPath, attribute(xml, QLatin1String("src")));
                entry.clipBegin = parseClockValue(attribute(xml, QLatin1String("clipBegin")));
                entry.clipEnd = parseClockValue(attribute(xml, QLatin1String("clipEnd")));
                if (entry.clipBegin == -1)
                    entry.clipBegin = 0;
            }
            xml.skipCurrentElement();
        }
        if (!entry.fragmentId.isEmpty() && !otherDocument)
            entries.append(entry);
    };
    // A narration past its bound is left out whole, as a cut-off one would
    // stop in the middle of the chapter.
    const auto tooManyClips = [&smilPath] {
        qCWarning(lcEpub).noquote() << "The media overlay has more than" << MaxMediaOverlayClips
                                    << "clips, the chapter is read without it:" << smilPath;
        return QList<SmilChapterEntry>();
    };
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("body"))
            continue;
        // Walk body and nested seq elements without recursion: the depth
        // counts the seq elements (and the body) still open.
        int depth = 1;
        while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::StartElement) {
                const QString name = localName(xml);
                if (name == QLatin1String("seq")) {
                    ++depth;
                } else if (name == QLatin1String("par")) {
                    readPar();
                    if (entries.size() > MaxMediaOverlayClips)
                        return tooManyClips();
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    if (xml.hasError())
        qCWarning(lcEpub) << "XML Error:" << xml.errorString();
    return entries;
}

} // namespace EpubUtils
