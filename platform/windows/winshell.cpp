#include "winshell.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>

namespace WinShell {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

bool isReplaced(char16_t c)
{
    switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

bool isReservedBase(const QString &base)
{
    static const char *const names[] = {"CON", "PRN", "AUX", "NUL"};
    const QString upper = base.trimmed().toUpper();
    for (const char *n : names) {
        if (upper == QLatin1String(n))
            return true;
    }
    return upper.size() == 4 && (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT")))
           && upper.at(3).unicode() >= '0' && upper.at(3).unicode() <= '9';
}

bool stripTrailingDotsAndBlanks(QString &name)
{
    qsizetype n = name.size();
    while (n > 0 && (name.at(n - 1) == QLatin1Char('.') || name.at(n - 1).isSpace()))
        --n;
    if (n == name.size())
        return false;
    name.truncate(n);
    return true;
}

qsizetype utf8Length(QStringView s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

// The longest prefix of s within maxUnits UTF-16 units and maxBytes of UTF-8
// that does not split a surrogate pair.
QString fittingPrefix(QStringView s, qsizetype maxUnits, qsizetype maxBytes)
{
    qsizetype units = 0, bytes = 0;
    while (units < s.size()) {
        const bool pair = s.at(units).isHighSurrogate() && units + 1 < s.size();
        const qsizetype step = pair ? 2 : 1;
        const qsizetype b = utf8Length(s.mid(units, step));
        if (units + step > maxUnits || bytes + b > maxBytes)
            break;
        units += step;
        bytes += b;
    }
    return s.left(units).toString();
}

bool isAbsoluteLocal(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

} // namespace

int pathCleanupSpec(const QString &directory, QString &name)
{
    if (directory.size() >= MaxPath)
        return PcsPathTooLong | PcsFatal;
    // A name too long for the buffer is shortened below like any other, so
    // that it keeps its extension.
    int flags = 0;

    QString cleaned;
    cleaned.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            cleaned.append(name.at(i));
            cleaned.append(name.at(++i));
        } else if (isControl(c) || QChar::isSurrogate(c)) {
            flags |= PcsRemovedChar;
        } else if (isReplaced(c)) {
            cleaned.append(QLatin1Char('_'));
            flags |= PcsReplacedChar;
        } else {
            cleaned.append(QChar(c));
        }
    }
    if (stripTrailingDotsAndBlanks(cleaned))
        flags |= PcsRemovedChar;

    const qsizetype dot = cleaned.indexOf(QLatin1Char('.'));
    if (isReservedBase(dot < 0 ? cleaned : cleaned.left(dot))) {
        cleaned.insert(dot < 0 ? cleaned.size() : dot, QLatin1Char('_'));
        flags |= PcsReplacedChar;
    }

    // Room left by the folder and its separator, within the terminated buffer.
    const bool needsSeparator = !directory.isEmpty() && !directory.endsWith(QLatin1Char('/'))
                                && !directory.endsWith(QLatin1Char('\\'));
    const qsizetype maxUnits = MaxPath - 1 - directory.size() - (needsSeparator ? 1 : 0);
    if (maxUnits < 1) {
        name = cleaned;
        return flags | PcsPathTooLong | PcsFatal;
    }
    constexpr qsizetype maxBytes = 255; // a file name's limit on this system
    if (cleaned.size() > maxUnits || utf8Length(cleaned) > maxBytes) {
        const qsizetype lastDot = cleaned.lastIndexOf(QLatin1Char('.'));
        const QString extension = lastDot > 0 ? cleaned.mid(lastDot) : QString();
        QString shortened;
        if (!extension.isEmpty() && extension.size() * 2 <= maxUnits && utf8Length(extension) * 2 <= maxBytes) {
            shortened = fittingPrefix(QStringView(cleaned).left(lastDot), maxUnits - extension.size(),
                                      maxBytes - utf8Length(extension));
            stripTrailingDotsAndBlanks(shortened);
            shortened += extension;
        } else {
            shortened = fittingPrefix(cleaned, maxUnits, maxBytes);
            stripTrailingDotsAndBlanks(shortened);
        }
        cleaned = shortened;
        flags |= PcsTruncated;
    }
    name = cleaned;
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        flags |= PcsFatal;
    return flags;
}

bool deleteItem(const QString &path)
{
    if (!isAbsoluteLocal(path))
        return false;
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path); // the link, never what it points to
    if (info.isDir())
        return QDir(path).removeRecursively();
    if (info.exists())
        return QFile::remove(path);
    return false;
}

bool renameItem(const QString &path, const QString &newName)
{
    if (!isAbsoluteLocal(path) || newName.isEmpty() || newName == QLatin1String(".")
        || newName == QLatin1String("..") || newName.contains(QLatin1Char('/'))
        || newName.contains(QLatin1Char('\\')))
        return false;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    const QDir parent = info.dir();
    const QString target = parent.absoluteFilePath(newName);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    return QDir().rename(info.absoluteFilePath(), target);
}

} // namespace WinShell
