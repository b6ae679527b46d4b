// What the PDF reader view's QML tests need beside the shared host and the
// document service's starter: the program's DataStore on a real encrypted
// database in a temporary folder, started as soon as the application exists,
// the files that the view's kept pictures were written to (module
// PdfDocViewTest, singleton KeptFiles), and the error every load of a
// document ends in (singleton PdfFaults).

#include "testdatabase.h"

#include <leafworktesting.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtQml/qqml.h>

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

// Makes every load of a document end in the PDF layer's error `code` (0:
// loads as they are).
class PdfFaults : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void setLoadError(int code) const
    {
        Leafwork::Testing::Faults faults = Leafwork::Testing::faults();
        faults.loadError = code;
        Leafwork::Testing::setFaults(faults);
    }
};

void startDatabase()
{
    startTestDatabase();
    qmlRegisterSingletonType<KeptFiles>("PdfDocViewTest", 1, 0, "KeptFiles",
                                        [](QQmlEngine *, QJSEngine *) -> QObject * { return new KeptFiles; });
    qmlRegisterSingletonType<PdfFaults>("PdfDocViewTest", 1, 0, "PdfFaults",
                                        [](QQmlEngine *, QJSEngine *) -> QObject * { return new PdfFaults; });
}
Q_COREAPP_STARTUP_FUNCTION(startDatabase)

} // namespace

#include "pdfdocviewtestsupport.moc"
