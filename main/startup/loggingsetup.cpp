/*
 * Decides how log lines look and which categories are heard. setupLogging sets the pattern first,
 * so its own messages already use it, then looks for a configuration file and applies the built-in
 * rules only when there is none.
 */
#include "loggingsetup.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>

namespace Startup {

// A message has one type, so one of the five labels appears; each is padded to ten characters,
// which keeps the time stamps in one column.
QString messagePattern()
{
    return QStringLiteral(
        "%{if-debug}DEBUG     %{endif}%{if-info}INFO      %{endif}%{if-warning}ERROR     %{endif}"
        "%{if-critical}CRITICAL  %{endif}%{if-fatal}FATAL     %{endif} [%{time hh:mm:ss.zzz yyyy.MM.dd}] "
        "[%{function}@%{file}:%{line}] %{message}");
}

// For example, "pdf.multipageview" is switched off by "pdf.*=false" and on again by its own rule
// further down. A rule without a type covers all types, while "paperloom.touchpad.debug=false"
// silences debug lines and leaves warnings on.
QString builtInLoggingRules()
{
    // Order matters: for a category several rules match, the later one wins.
    static const char *const rules[] = {
        "*.debug=true",
        "*.info=false",
        "*.warning=true",
        "*.critical=true",
        "*.fatal=true",
        "qt.*=false",
        "qt.quick.tableview.*=false",
        "qt.quick.tableview.lifecycle=false",
        "pdf.*=false",
        "pdf.pagenavigator=false",
        "pdf.multipageview=true",
        "pdf.document=false",
        "qt.quick.image=false",
        "qt.imageformat.pdf=false",
        "qt.quick.flickable=false",
        "qt.quick.flickable.wheel=false",
        "qt.quick.handler.wheel=false",
        "qt.webenginecontext.debug=false",
        "paperloom.pdfbackend=false",
        "paperloom.touchpad.debug=false",
        "qt.rhi.general=false",
        "qt.qml.binding.removal.info=false",
        "kdsingleapplication.localsocket.debug=false",
    };
    QString text;
    for (const char *rule : rules) {
        text += QLatin1String(rule);
        // Qt reads the rules line by line, so each needs its own line break.
        text += u'\n';
    }
    return text;
}

void setupLogging()
{
    qSetMessagePattern(messagePattern());

    const QString fileName = QStringLiteral("qtlogging.ini");
    const QString dataPath = QLibraryInfo::path(QLibraryInfo::DataPath);
    // Only the file's presence is tested, not its content: even an empty one keeps the built-in
    // rules out.
    if (QFileInfo::exists(dataPath + QDir::separator() + fileName)) {
        qDebug() << "logging config: from data folder is used: " << dataPath;
        return;
    }
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &location : locations) {
        if (QFileInfo::exists(location + QDir::separator() + fileName)) {
            qDebug() << "using " << location;
            return;
        }
    }
    QLoggingCategory::setFilterRules(builtInLoggingRules());
}

} // namespace Startup
