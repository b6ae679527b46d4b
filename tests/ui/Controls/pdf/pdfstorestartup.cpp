// Starts the PDF service's thread in a QML test runner, as start-up does in
// the program: the QML engine makes its own PdfStore singleton, so the test
// hands it over (PdfStoreStarter.start(PdfStore) of module PaperloomPdfTest),
// and the thread stops when the application object goes.
#include "AppStorage/pdf/pdfstore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtQml/qqml.h>

namespace {

class PdfStoreStarter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE bool start(QObject *store)
    {
        auto *pdfStore = qobject_cast<PdfStore *>(store);
        if (!pdfStore)
            return false;
        if (!m_started.contains(pdfStore)) {
            m_started.append(pdfStore);
            pdfStore->init();
            QPointer<PdfStore> guarded(pdfStore);
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [guarded] {
                if (guarded)
                    guarded->shutdown();
            });
        }
        return true;
    }

private:
    QList<QPointer<PdfStore>> m_started;
};

void registerStarter()
{
    qmlRegisterSingletonType<PdfStoreStarter>("PaperloomPdfTest", 1, 0, "PdfStoreStarter",
                                              [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                  return new PdfStoreStarter;
                                              });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerStarter)

#include "pdfstorestartup.moc"
