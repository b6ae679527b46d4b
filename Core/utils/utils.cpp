/*
 * Offers QML and native code small helpers for files, cursors, the clipboard, colours, dates,
 * languages and links through one shared object. The helpers keep no data between calls: results
 * come from the arguments, the clock, the locale or the platform. Several methods only forward to
 * a static twin, which native code can call without the object. The object's identity matters for
 * timers, since being their parent is what later permits QML to destroy them.
 */
#include "utils.h"

#include "code128.h"
#include "colornames.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdebug.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qlocale.h>
#include <QtCore/qtimer.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qcursor.h>
#include <QtGui/qdesktopservices.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qkeysequence.h>
#include <QtQml/qjsengine.h>
#include <QtQml/qqmlengine.h>
#include <QtQuick/qquickitem.h>

Utils::Utils(QObject *parent)
    : QObject(parent)
{
}

Utils *Utils::instance()
{
    // Initialised once, even if threads race to the first call. The application object becomes the
    // parent and deletes this one at its end, so the pointer must not be used after that. The
    // application has to exist before the first call, as the parent is not set again later.
    static Utils *const object = new Utils(QCoreApplication::instance());
    return object;
}

Utils *Utils::create(QQmlEngine *, QJSEngine *)
{
    Utils *object = instance();
    // Keeps the engine from deleting the object that instance() goes on handing out. It also makes
    // destroyObject() refuse it.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

QString Utils::baseNameForLocalFileUrl(const QUrl &url) const
{
    if (!url.isLocalFile()) {
        qWarning() << "url is not a local file: " << url;
        return {};
    }
    // The base name ends at the first dot, so "a.b.epub" gives "a".
    return QFileInfo(url.toLocalFile()).baseName();
}

bool Utils::areUrlsEqual(const QUrl &left, const QUrl &right) const
{
    // An exact comparison: URLs that differ just in a trailing slash are not equal.
    return left == right;
}

qlonglong Utils::currentMSecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QUrl Utils::toLocalFile(const QString &path) const
{
    return QUrl::fromLocalFile(path);
}

bool Utils::fileExists(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QString local = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    if (local.isEmpty())
        return false;
    const QFileInfo info(local);
    // A directory exists but is not a file, so it gives false.
    return info.exists() && info.isFile();
}

void Utils::setCursorShape(QQuickItem *item, Qt::CursorShape cursorShape) const
{
    if (!item)
        return;
    if (item->cursor().shape() != cursorShape)
        item->setCursor(QCursor(cursorShape));
}

void Utils::unsetCursorShape(QQuickItem *item) const
{
    if (item)
        item->unsetCursor();
}

void Utils::copyToClipboard(const QString &text) const
{
    // The clipboard needs a GUI application. With a console application or none the cast gives
    // null, and the clipboard is never asked for.
    QClipboard *clipboard = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    if (!clipboard) {
        qWarning() << "No clipboard available";
        return;
    }
    clipboard->setText(text, QClipboard::Clipboard);
}

QStringList Utils::defaultHighlightColors() const
{
    return defaultHighlightColorsList();
}

QStringList Utils::defaultHighlightColorsList()
{
    return {QStringLiteral("#fed000"), QStringLiteral("#79cf76"), QStringLiteral("#ff4954")};
}

int Utils::highlightsColorsCount()
{
    return 10;
}

// Orders by hue, then saturation, then value. Greys have hue -1 and come before all colours;
// #fed000 (hue about 49) comes before #ff4954 (about 356). Equal colours give false, as sorting
// requires.
bool Utils::compareHsvForHighlights(const QColor &left, const QColor &right) const
{
    int lh, ls, lv, rh, rs, rv;
    left.toHsv().getHsv(&lh, &ls, &lv);
    right.toHsv().getHsv(&rh, &rs, &rv);
    return std::tie(lh, ls, lv) < std::tie(rh, rs, rv);
}

QString Utils::hexColor(const QColor &color) const
{
    // Alpha is dropped: half-transparent red gives "#ff0000".
    return color.name(QColor::HexRgb);
}

QString Utils::colorName(const QColor &color) const
{
    return ColorNames::nearestName(color);
}

QStringList Utils::keySequences(int standardKey, const QStringList &more) const
{
    QList<QKeySequence> sequences;
    const auto add = [&sequences](const QKeySequence &sequence) {
        // Skips empty and repeated sequences and keeps the order of first appearance, so the
        // platform's own bindings precede the extra ones.
        if (!sequence.isEmpty() && !sequences.contains(sequence))
            sequences.append(sequence);
    };
    for (const QKeySequence &sequence : QKeySequence::keyBindings(QKeySequence::StandardKey(standardKey)))
        add(sequence);
    for (const QString &text : more)
        add(QKeySequence(text, QKeySequence::PortableText));
    QStringList texts;
    for (const QKeySequence &sequence : std::as_const(sequences))
        texts.append(sequence.toString(QKeySequence::PortableText));
    return texts;
}

QString Utils::timeAgoUserFriendly(qlonglong timestampZ) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // This is local time and now is UTC. secsTo() compares instants, so the difference is still
    // right, and the clock time shown below is the user's.
    const QDateTime then = QDateTime::fromMSecsSinceEpoch(timestampZ);
    const qint64 s = then.secsTo(now);
    // A timestamp in the future gives a negative difference and ends here too.
    if (s < 30)
        return tr("less than a minute ago");
    if (s < 90)
        return tr("1 minute ago");
    // Adding half a minute before the integer division rounds to the nearest minute: 90 s gives
    // 120 / 60 = 2, and 2669 s gives 2699 / 60 = 44.
    if (s < 2670)
        return tr("%1 minutes ago").arg((s + 30) / 60);
    if (s < 5370)
        return tr("about 1 hour ago");
    if (s < 86370)
        return tr("%1 hours ago").arg((s + 1800) / 3600);
    const QString time = then.toString(QStringLiteral("hh:mm AP"));
    if (s < 151170)
        return tr("yesterday at %1").arg(time);
    const QString dateFormat = then.date().year() == now.date().year() ? QStringLiteral("MMMM d")
                                                                        : QStringLiteral("MMMM d, yyyy");
    return tr("%1 at %2").arg(then.toString(dateFormat), time);
}

QString Utils::localizedDateTime(qlonglong timestamp) const
{
    // Follows the program's default locale, whereas localizedDate() follows the system's.
    return QDateTime::fromMSecsSinceEpoch(timestamp).toString(QLocale().dateTimeFormat(QLocale::ShortFormat));
}

bool Utils::isDateExpired(const QString &dateStr) const
{
    return isDateExpiredCpp(dateStr);
}

bool Utils::isDateExpiredCpp(const QString &dateStr)
{
    const QDateTime moment = QDateTime::fromString(dateStr, Qt::ISODateWithMs);
    // Text that can't be parsed counts as not expired. A moment without a zone is read as local
    // time, and a bare date expires as that day begins.
    return moment.isValid() && moment < QDateTime::currentDateTime();
}

QString Utils::localizedDate(const QString &dateStr) const
{
    const QDateTime moment = QDateTime::fromString(dateStr, Qt::ISODateWithMs);
    // The day is taken in the zone given by the text, without conversion to local time: 23:30
    // marked Z keeps its UTC day.
    return QLocale::system().toString(moment.date(), QLocale::LongFormat);
}

bool Utils::isBrowsableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
               || scheme == QLatin1String("mailto"));
}

void Utils::openUrlInBrowser(const QString &url) const
{
    // Links come from books and the service: only the web and mail leave the
    // program, never files, our own scheme or unknown handlers.
    const QUrl parsed(url, QUrl::TolerantMode);
    // The check and the opening use the same parsed URL, so what is opened is exactly what was
    // checked.
    if (!isBrowsableUrl(parsed)) {
        qWarning() << "Not opening a link that is not http, https or mailto:" << parsed.scheme();
        return;
    }
    QDesktopServices::openUrl(parsed);
}

QTimer *Utils::createTimer()
{
    // The parent marks the timer as one that destroyObject() may end. Until then it lives as long
    // as this object, even if QML drops its reference.
    return new QTimer(this);
}

void Utils::destroyObject(QObject *obj)
{
    if (!obj)
        return;
    // QML may end the life only of what it owns: objects that the QML engine
    // made, and the timers handed out by createTimer. Never of a singleton, a
    // model, a manager or any other object that native code holds.
    const bool ownTimer = obj->parent() == this && qobject_cast<QTimer *>(obj);
    if (!ownTimer && QJSEngine::objectOwnership(obj) != QJSEngine::JavaScriptOwnership) {
        qWarning() << "destroyObject: refusing to destroy an object that QML does not own:" << obj;
        return;
    }
    // Deletion waits for the event loop, so an object can be destroyed from a handler of its own
    // signal.
    obj->deleteLater();
}

QString Utils::languageCodeFromLocaleName(const QString &localeName) const
{
    return languageCodeFromLocaleNameCpp(localeName);
}

QString Utils::languageCodeFromLocaleNameCpp(const QString &localeName)
{
    // Reduces a locale name to its language, preferring the two-letter code: "en_US" gives "en".
    // An unknown name becomes the C locale and so matches no real language.
    return QLocale::languageToCode(QLocale(localeName).language(), QLocale::AnyLanguageCode);
}

QString Utils::languageAndTerritoryForLocale(const QString &localeName) const
{
    const QLocale locale(localeName);
    return QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
                                         QLocale::territoryToString(locale.territory()));
}

bool Utils::voiceSpeaksLanguage(const QString &lang, const QStringList &langs, const QString &languageCode) const
{
    return voiceSpeaksLanguageCpp(lang, langs, languageCode);
}

// A non-empty list decides alone, and lang counts only without one. Entries are reduced to their
// language but code is not, so "en" matches "en_GB" while "en_US" matches nothing.
bool Utils::voiceSpeaksLanguageCpp(const QString &lang, const QStringList &langs, const QString &code)
{
    if (langs.isEmpty())
        return languageCodeFromLocaleNameCpp(lang).compare(code, Qt::CaseInsensitive) == 0;
    for (const QString &entry : langs) {
        if (languageCodeFromLocaleNameCpp(entry).compare(code, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// English wins wherever it stands in the list: de_DE, en_GB gives "en", while de_DE, fr_FR gives
// "de", the first entry's language.
QString Utils::defaultVoiceLanguageCpp(const QString &lang, const QStringList &langs)
{
    if (langs.isEmpty())
        return languageCodeFromLocaleNameCpp(lang);
    if (voiceSpeaksLanguageCpp(lang, langs, QStringLiteral("en")))
        return QStringLiteral("en");
    return languageCodeFromLocaleNameCpp(langs.first());
}

QString Utils::deviceLocaleLanguageCode() const
{
    return QLocale::system().name().section(QLatin1Char('_'), 0, 0);
}

QString Utils::userFriendlyFileSize(qlonglong sizeBytes) const
{
    static const QStringList units = {QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"),
                                      QStringLiteral("GB"), QStringLiteral("TB")};
    double x = double(sizeBytes);
    int i = 0;
    // Stops at TB, so larger sizes just grow in number: 1536 gives "1.50 KB" and 2048 TB stays
    // "2048.00 TB". Negative sizes never enter the loop and stay in bytes.
    while (x >= 1024 && i < units.size() - 1) {
        x *= 1.0 / 1024;
        ++i;
    }
    return QStringLiteral("%1 %2").arg(QString::number(x, 'f', 2), units.at(i));
}

QString Utils::code128(const QString &text) const
{
    return Code128::modules(text);
}
