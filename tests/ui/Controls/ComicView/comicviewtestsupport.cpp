// What the comic view's QML tests need beside the shared host (module
// ComicViewTest): the program's DataStore on a database in a temporary
// folder, the comic page provider on the test's engine, and comics written
// at test time.

#include "comictestsupport.h"
#include "imageproviders/comicpageimageprovider.h"
#include "qmlvalues.h"
#include "testdatabase.h"
#include "utils/qzip/qzip.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

class ComicFiles : public QObject
{
    Q_OBJECT

public:
    explicit ComicFiles(QQmlEngine *engine)
    {
        // The program adds the provider at start; the test engine gets it
        // the first time a test asks for this object.
        if (engine && !engine->imageProvider(QStringLiteral("comic")))
            engine->addImageProvider(QStringLiteral("comic"), new ComicPageImageProvider());
    }

    // A CBZ of the pages given as { width, height, broken, bookmark }: a
    // broken page is an entry that is no image; a bookmark (plain text)
    // names the page in ComicInfo, so it is an entry of the contents. `rtl`
    // writes ComicInfo's manga flag.
    Q_INVOKABLE QUrl write(const QVariantList &pages, bool rtl = false, const QString &suffix = QStringLiteral("cbz"))
    {
        static QTemporaryDir dir;
        static int written = 0;
        const QString path = dir.filePath(QStringLiteral("comic%1.%2").arg(++written).arg(suffix));
        Helpers::QZipWriter writer(path);
        QByteArray bookmarks;
        for (int i = 0; i < pages.size(); ++i) {
            const QVariantMap page = QmlValues::plain(pages.at(i)).toMap();
            const QString name = QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0'));
            if (page.value(QStringLiteral("broken")).toBool())
                writer.addFile(name, QByteArray("this is no picture"));
            else
                writer.addFile(name, ComicTest::png(QSize(page.value(QStringLiteral("width")).toInt(),
                                                          page.value(QStringLiteral("height")).toInt()),
                                                    QColor::fromHsv((i * 40) % 360, 160, 200)));
            const QString bookmark = page.value(QStringLiteral("bookmark")).toString();
            if (!bookmark.isEmpty())
                bookmarks += QStringLiteral("<Page Image=\"%1\" Bookmark=\"%2\"/>").arg(i).arg(bookmark).toUtf8();
        }
        if (rtl || !bookmarks.isEmpty())
            writer.addFile(QStringLiteral("ComicInfo.xml"),
                           "<?xml version=\"1.0\"?><ComicInfo>"
                               + QByteArray(rtl ? "<Manga>YesAndRightToLeft</Manga>" : "")
                               + (bookmarks.isEmpty() ? QByteArray() : "<Pages>" + bookmarks + "</Pages>")
                               + "</ComicInfo>");
        writer.close();
        return QUrl::fromLocalFile(path);
    }

    // A copy of a file of the test data under another name.
    Q_INVOKABLE QUrl testData(const QString &relative) const
    {
        return QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/data/") + relative);
    }
};

namespace {

void registerComicViewTestTypes()
{
    qmlRegisterSingletonType<ComicFiles>("ComicViewTest", 1, 0, "ComicFiles",
                                         [](QQmlEngine *engine, QJSEngine *) { return new ComicFiles(engine); });
}
Q_CONSTRUCTOR_FUNCTION(registerComicViewTestTypes)

Q_COREAPP_STARTUP_FUNCTION(startTestDatabase)

} // namespace

#include "comicviewtestsupport.moc"
