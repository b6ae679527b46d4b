/*
 * Registers the program as the user's handler for its own link scheme. registerUrlSchemeFor writes
 * an icon, a desktop entry that starts the given executable, and a line in mimeapps.list that
 * makes this entry the default. All three go through writeIfChanged, so a run with nothing new
 * leaves the files untouched. The entry's command hands the link over after "--url", the form
 * pendingUrlFromArguments accepts.
 */
#include "urlscheme.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

namespace registerCustomUrlSchemeOsLevel {

namespace {

constexpr const char *Scheme = "paperloom";
constexpr const char *IconName = "paperloom";

// A file that cannot be opened and an empty one give the same empty result; callers that care must
// check for existence themselves.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeIfChanged(const QString &path, const QByteArray &content)
{
    // The existence test matters for empty content, which would otherwise seem to match a file
    // that is not there.
    if (QFile::exists(path) && readAll(path) == content)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves the old file whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qWarning() << "Failed to write" << path << file.errorString();
        return false;
    }
    return true;
}

// A desktop entry value: no line breaks, backslashes escaped.
QString entryValue(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    // A line break in the application name would end its line and let the rest be read as another
    // key.
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

// Sets "x-scheme-handler/paperloom=<entry>" under [Default Applications],
// keeping every other line as it was.
QByteArray withDefaultHandler(const QByteArray &existing, const QByteArray &entry)
{
    const QByteArray key = QByteArray("x-scheme-handler/") + Scheme;
    const QByteArray line = key + '=' + entry + ';';
    QList<QByteArray> lines = existing.split('\n');
    // A final line break leaves an empty last piece. Without its removal the file would gain a
    // blank line on each run and never match what is on disk.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    int section = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == "[Default Applications]") {
            section = i;
            break;
        }
    }
    if (section < 0) {
        // A blank line sets the new section apart, except in an empty file, which becomes just the
        // section header and the handler line.
        if (!lines.isEmpty())
            lines.append(QByteArray());
        lines.append("[Default Applications]");
        lines.append(line);
    } else {
        int i = section + 1;
        bool replaced = false;
        // Stops at the next section header, so the same key under another heading stays as it is.
        // Repeated keys inside the section are all set to the new line.
        for (; i < lines.size() && !lines[i].trimmed().startsWith('['); ++i) {
            // The equals sign is part of the comparison, so a scheme whose name merely begins with
            // this one does not match.
            if (lines[i].trimmed().startsWith(key + '=') || lines[i].trimmed().startsWith(key + " =")) {
                lines[i] = line;
                replaced = true;
            }
        }
        if (!replaced)
            lines.insert(section + 1, line);
    }
    return lines.join('\n') + '\n';
}

} // namespace

QString commandLineFor(const QString &executablePath)
{
    // Inside double quotes, `"`, `` ` ``, `$` and `\` are escaped with a
    // backslash; the entry's own value escaping doubles the backslashes.
    QString quoted;
    // The path /opt/a$b%c comes out as "/opt/a\$b%%c" --url %u, and entryValue later doubles the
    // backslash. The desktop replaces %u with the link.
    for (QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%'; // not a field code
        quoted += c;
    }
    return QStringLiteral("\"%1\" --url %u").arg(quoted);
}

bool registerUrlSchemeFor(const QString &executablePath, const QString &applicationName)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dataHome.isEmpty() || configHome.isEmpty())
        return false;

    // Joined with &=, which does not short-circuit: a step that fails makes the answer false, but
    // the later ones still run.
    bool ok = true;
    const QString iconPath = QDir(dataHome).filePath(
        QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(QLatin1String(IconName)));
    const QByteArray icon = readAll(QStringLiteral(":/qt/qml/PaperloomDesktop/icons/app_icon_light.svg"));
    // Without the icon resource only the picture is skipped; the entry is still written and still
    // names the icon.
    if (!icon.isEmpty())
        ok &= writeIfChanged(iconPath, icon);

    // One arg call fills in all the values in a single pass, so a "%2" that comes from the path is
    // not replaced in turn.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Comment=URL:%2 Protocol\n"
                                         "Exec=%3\n"
                                         "Icon=%4\n"
                                         "MimeType=x-scheme-handler/%2;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(entryValue(applicationName), QLatin1String(Scheme),
                                   entryValue(commandLineFor(executablePath)), QLatin1String(IconName));
    ok &= writeIfChanged(QDir(dataHome).filePath(QStringLiteral("applications/%1").arg(QLatin1String(DesktopFileName))),
                         entry.toUtf8());

    const QString mimeApps = QDir(configHome).filePath(QStringLiteral("mimeapps.list"));
    // The user's other associations share this file, so its present content is read and merged
    // rather than replaced.
    ok &= writeIfChanged(mimeApps, withDefaultHandler(readAll(mimeApps), DesktopFileName));
    return ok;
}

void registerUrlScheme()
{
    // The result is dropped: a failed registration does not hold up the caller, and failed writes
    // have already logged a warning.
    registerUrlSchemeFor(QCoreApplication::applicationFilePath(), QCoreApplication::applicationName());
}

} // namespace registerCustomUrlSchemeOsLevel
