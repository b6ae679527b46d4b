#include "qmltesthost.h"

#include "accessibleprobe.h"
#include "drawncontrast.h"
#include "englishtexts.h"
#include "loopbackserver.h"
#include "openedurls.h"
#include "recordingimageprovider.h"
#include "scriptablettsengine.h"
#include "testpdf.h"

#include <QtCore/QDirIterator>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtGui/QFontDatabase>
#include <QtQml/QQmlEngine>
#include <QtQuickControls2/QQuickStyle>

namespace {

void loadFonts(const QString &dir)
{
    QDirIterator it(dir, {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.woff2")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFontDatabase::addApplicationFont(it.next());
}

} // namespace

void PaperloomQmlTestSetup::applicationAvailable()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStandardPaths::setTestModeEnabled(true);
    QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
    QQuickStyle::setFallbackStyle(QStringLiteral("Basic"));
    loadFonts(QStringLiteral(":/qt/qml"));
    // The theme's fonts, as the build prepared them for the Themes module.
    loadFonts(QStringLiteral(PAPERLOOM_THEME_FONT_DIR));
    // The program's icon font, as the build made it for start-up to load.
    QFontDatabase::addApplicationFont(QStringLiteral(PAPERLOOM_ICON_FONT));
    ImageRequests::registerType();
    LoopbackServer::registerType();
    OpenedUrls::install();
    OpenedUrls::registerType();
    TestLocale::registerType();
    ScriptableTtsEngine::registerType();
    TestPdf::registerType();
    AccessibleProbe::registerType();
    DrawnContrast::registerType();
    // Texts that take a count read as the program shows them.
    EnglishTexts::install();
}

void PaperloomQmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    // addImportPath prepends, so add the fallbacks first.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
    const QStringList fakes = qEnvironmentVariable("PAPERLOOM_QML_FAKES").split(u':', Qt::SkipEmptyParts);
    for (auto it = fakes.crbegin(); it != fakes.crend(); ++it)
        engine->addImportPath(*it);
    ImageRequests::install(engine);
}
