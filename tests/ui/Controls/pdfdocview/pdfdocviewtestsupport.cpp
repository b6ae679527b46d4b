// What the PDF reader view's QML tests need beside the shared host and the
// document service's starter: the program's DataStore on a real encrypted
// database in a temporary folder, started as soon as the application exists,
// and the files that the view's kept pictures were written to (module
// PdfDocViewTest, singleton KeptFiles).

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtQml/qqml.h>

#include <optional>

namespace {

class KeptFiles : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The size of the picture kept at a file URL; an invalid size when there
    // is no readable picture there.
    Q_INVOKABLE QSize imageSize(const QString &url) const
    {
        const QImage image(QUrl(url).toLocalFile());
        return image.isNull() ? QSize() : image.size();
    }
    Q_INVOKABLE bool exists(const QString &url) const { return QFileInfo(QUrl(url).toLocalFile()).isFile(); }
};

void startDatabase()
{
    static const QByteArray key(32, '\x5a');
    DataBase::setKeySource({[] { return std::optional<QByteArray>(key); },
                            [] { return std::optional<QByteArray>(key); }, [] { return QByteArray(); }});
    static QTemporaryDir databaseDir;
    DataStore::instance()->openDatabase(databaseDir.path());
    qAddPostRoutine([] { DataStore::instance()->databaseThread()->stopThread(); });
    qmlRegisterSingletonType<KeptFiles>("PdfDocViewTest", 1, 0, "KeptFiles",
                                        [](QQmlEngine *, QJSEngine *) -> QObject * { return new KeptFiles; });
}
Q_COREAPP_STARTUP_FUNCTION(startDatabase)

} // namespace

#include "pdfdocviewtestsupport.moc"
