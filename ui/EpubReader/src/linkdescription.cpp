#include "linkdescription.h"

#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtNetwork/private/qtldurl_p.h>

#include <algorithm>

namespace {

// How much of a long text the question shows: the labels before a host's
// owner, a field of free text, a whole address.
constexpr qsizetype shownLabelsLength = 60;
constexpr qsizetype shownFieldLength = 1000;
constexpr qsizetype shownAddressLength = 400;
// No public suffix has more labels than this; a longer host is looked up by
// its last labels only, so that a host of a thousand labels costs no more.
constexpr qsizetype suffixLabelsLooked = 8;
// A label no rule of the list names, to ask whether a name's children are
// public suffixes by a wildcard rule.
constexpr QStringView probeLabel = u"paperloom-probe";

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isNumeric(QStringView label)
{
    return !label.isEmpty() && std::all_of(label.begin(), label.end(), [](QChar c) { return c.isDigit(); });
}

// A web address's host in ASCII, an IPv6 address in its brackets, so that a
// port after it reads as one.
QString asciiHost(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

QString withPort(const QString &host, const QUrl &url)
{
    return url.port() >= 0 ? host + QLatin1Char(':') + QString::number(url.port()) : host;
}

QString decoded(const QString &encoded)
{
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

// Mail programs take a field of this name as a file to attach ("attach",
// "attachment", "X-Attachments", ...).
bool asksToAttach(const QString &name)
{
    return name.contains(QLatin1String("attach"), Qt::CaseInsensitive);
}

// A text decoded until it no longer changes (four times at most).
QString fullyDecoded(QString text)
{
    for (int round = 0; round < 4; ++round) {
        const QString next = decoded(text);
        if (next == text)
            break;
        text = next;
    }
    return text;
}

// Mail programs read fields wherever a separator stands: "&" and "?", and
// in some a ";" or what follows a "#". A mail program that decodes an
// address before it reads its fields (some do) finds fields where the
// address, read as written, has none: a field hidden behind an escaped "&"
// or "?". The files such fields name, as the address reads as written, once
// decoded, and decoded again.
QStringList attachmentsAnywhere(const QString &address)
{
    static const QRegularExpression field(QStringLiteral("(?:^|[?&;#])([^=&?;#]*attach[^=&?;#]*)=([^&?;#]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    QString text = address;
    for (int round = 0; round < 5; ++round) {
        for (auto it = field.globalMatch(text); it.hasNext();) {
            const QString file = fullyDecoded(it.next().captured(2));
            if (!files.contains(file))
                files.append(file);
        }
        const QString next = decoded(text);
        if (next == text)
            break;
        text = next;
    }
    return files;
}

enum FieldRank { Cc, Bcc, Attach, Subject, Other, Body };

struct Field
{
    FieldRank rank;
    QString field;
    QString name;
    QString value;
};

// The fields a value holds behind a separator, as a mail program that reads
// on through it (or decodes the value first) finds them: a "bcc" in the
// middle of a long subject is a field of its own, so that shortening the
// subject never hides it.
void fieldsHiddenIn(const QString &value, QList<Field> &fields, QStringList &recipients,
                    QStringList &writtenRecipients, QStringList &attachments, QSet<QString> &seen, int depth = 0)
{
    static const QRegularExpression field(QStringLiteral("[?&;#]([^=&?;#]+)=([^&?;#]*)"));
    if (depth > 4)
        return;
    for (auto it = field.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        const QString hidden = decoded(match.captured(2));
        const QString key = name.trimmed().toLower();
        // Found again by a later decoding: shown once.
        const QString once = key + QLatin1Char('=') + fullyDecoded(hidden);
        if (seen.contains(once))
            continue;
        seen.insert(once);
        if (key == QLatin1String("to")) {
            recipients.append(LinkDescription::escaped(hidden));
            writtenRecipients.append(hidden);
        } else if (key == QLatin1String("cc") || key == QLatin1String("bcc")) {
            fields.append({key == QLatin1String("cc") ? Cc : Bcc, key, name, LinkDescription::escaped(hidden)});
        } else if (asksToAttach(key)) {
            fields.append({Attach, QStringLiteral("attach"), name, LinkDescription::escaped(hidden)});
            attachments.append(fullyDecoded(hidden));
        } else {
            fields.append({Other, QStringLiteral("other"), name,
                           LinkDescription::shortened(LinkDescription::escaped(hidden), shownFieldLength)});
        }
    }
    // Escaped once more, a value hides what only a second decoding shows.
    const QString again = decoded(value);
    if (again != value)
        fieldsHiddenIn(again, fields, recipients, writtenRecipients, attachments, seen, depth + 1);
}

QVariantList mailFields(const QUrl &url, QStringList &recipients, QStringList &writtenRecipients,
                        QStringList &attachments)
{
    QList<Field> fields;
    QList<Field> hidden;
    QSet<QString> seen;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        const QString rawName = equals < 0 ? part : part.left(equals);
        const QString rawValue = equals < 0 ? QString() : part.mid(equals + 1);
        const QString name = decoded(rawName);
        const QString value = decoded(rawValue);
        const QString key = name.trimmed().toLower();
        fieldsHiddenIn(value, hidden, recipients, writtenRecipients, attachments, seen);
        if (key == QLatin1String("to")) {
            recipients.append(rawValue);
            writtenRecipients.append(value);
        } else if (key == QLatin1String("cc") || key == QLatin1String("bcc")) {
            fields.append({key == QLatin1String("cc") ? Cc : Bcc, key, name, LinkDescription::escaped(value)});
        } else if (asksToAttach(key)) {
            fields.append({Attach, QStringLiteral("attach"), name, LinkDescription::escaped(value)});
            attachments.append(fullyDecoded(value));
        } else {
            const FieldRank rank = key == QLatin1String("subject") ? Subject
                                   : key == QLatin1String("body")  ? Body
                                                                   : Other;
            const QString field = rank == Subject ? QStringLiteral("subject")
                                  : rank == Body  ? QStringLiteral("body")
                                                  : QStringLiteral("other");
            fields.append({rank, field, name, LinkDescription::shortened(LinkDescription::escaped(value),
                                                                          shownFieldLength)});
        }
    }
    // Nothing after a "#" is a field of the address, but a mail program may
    // read it into the last one.
    if (url.hasFragment()) {
        fields.append({Other, QStringLiteral("other"), QStringLiteral("#"),
                       LinkDescription::shortened(LinkDescription::escaped(url.fragment(QUrl::FullyDecoded)),
                                                  shownFieldLength)});
        fieldsHiddenIn(QLatin1Char('#') + url.fragment(QUrl::FullyEncoded), hidden, recipients, writtenRecipients,
                       attachments, seen);
    }
    fields += hidden;
    // Who receives it first, so that no long text stands before them.
    std::stable_sort(fields.begin(), fields.end(), [](const Field &a, const Field &b) { return a.rank < b.rank; });
    QVariantList list;
    for (const Field &f : std::as_const(fields)) {
        list.append(QVariantMap{{QStringLiteral("field"), f.field},
                                {QStringLiteral("name"), LinkDescription::escaped(f.name)},
                                {QStringLiteral("value"), f.value}});
    }
    return list;
}

} // namespace

LinkDescription::LinkDescription(QObject *parent)
    : QObject(parent)
{
}

QVariantMap LinkDescription::describeAddress(const QString &address) const
{
    return describe(QUrl(address, QUrl::StrictMode));
}

QString LinkDescription::registrableDomain(const QString &host)
{
    QString name = host.toLower();
    const bool rooted = name.endsWith(QLatin1Char('.'));
    if (rooted)
        name.chop(1);
    const QStringList labels = name.split(QLatin1Char('.'));
    // An address (IPv4 or IPv6), a name of one label or a name with an empty
    // label belongs to no registry: the whole of it says who it is.
    if (labels.size() < 2 || name.contains(QLatin1Char(':'))
        || std::all_of(labels.begin(), labels.end(), [](const QString &l) { return isNumeric(l); })
        || std::any_of(labels.begin(), labels.end(), [](const QString &l) { return l.isEmpty(); }))
        return host;

    QList<qsizetype> starts;
    qsizetype at = 0;
    for (const QString &label : labels) {
        starts.append(at);
        at += label.size() + 1;
    }
    const qsizetype count = labels.size();
    // The longest suffix the list names; the last label where it names none
    // (its rule "*").
    qsizetype suffixAt = count - 1;
    for (qsizetype i = std::max<qsizetype>(0, count - suffixLabelsLooked); i < count; ++i) {
        const QStringView suffix = QStringView(name).mid(starts[i]);
        if (qIsEffectiveTLD(suffix)) {
            suffixAt = i;
            break;
        }
        // An exception to a wildcard rule ("city.kawasaki.jp" beside
        // "*.kawasaki.jp"): no public suffix, although any other name in its
        // place is one; its suffix starts a label on.
        if (i + 1 < count) {
            const QString sibling = probeLabel.toString() + QLatin1Char('.') + name.mid(starts[i + 1]);
            if (qIsEffectiveTLD(sibling)) {
                suffixAt = i + 1;
                break;
            }
        }
    }
    // A public suffix itself ("github.io") names its owner whole.
    if (suffixAt == 0)
        return host;
    const QString owner = name.mid(starts[suffixAt - 1]);
    return rooted ? owner + QLatin1Char('.') : owner;
}

QString LinkDescription::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = text.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        switch (QChar::category(code)) {
        case QChar::Other_Control:       // tabs, line feeds, returns, the C1 controls
        case QChar::Other_Format:        // bidi embeddings, overrides, isolates and marks, zero widths
        case QChar::Separator_Line:      // U+2028
        case QChar::Separator_Paragraph: // U+2029
        case QChar::Other_Surrogate:     // half a pair
        case QChar::Other_NotAssigned:   // what a later Unicode may make one of those
            out += QStringLiteral("\\u{") + QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'))
                   + QLatin1Char('}');
            break;
        default:
            out += QStringView(text).mid(i, units);
            break;
        }
        i += units - 1;
    }
    return out;
}

QString LinkDescription::shortened(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    const qsizetype half = (length - 1) / 2;
    return text.left(half) + QChar(0x2026) + text.right(length - 1 - half);
}

QVariantMap LinkDescription::describe(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool web = isWebScheme(scheme);
    const bool mail = scheme == QLatin1String("mailto");
    const QString address = QString::fromLatin1(url.toEncoded());
    QString host;
    QString shownHost;
    QString owner;
    QString written;
    QString path;
    QVariantList fields;
    QStringList attachments;
    if (web) {
        const QString name = url.host(QUrl::FullyEncoded);
        host = withPort(asciiHost(url), url);
        owner = name.contains(QLatin1Char(':')) ? asciiHost(url) : registrableDomain(name);
        // The labels before the owner may run to any length; the owner is
        // what the reader must see, whole.
        const QString before = owner != name && name.endsWith(QLatin1Char('.') + owner)
                                   ? name.left(name.size() - owner.size() - 1)
                                   : QString();
        shownHost = before.isEmpty() ? host
                                     : withPort(shortened(before, shownLabelsLength) + QLatin1Char('.') + owner, url);
        const QString unicode = QUrl::fromAce(name.toLatin1(), QUrl::IgnoreIDNWhitelist);
        if (unicode != name)
            written = escaped(withPort(unicode, url));
        path = QString::fromLatin1(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    } else if (mail) {
        QStringList recipients;
        QStringList writtenRecipients;
        const QString to = url.path(QUrl::FullyEncoded);
        if (!to.isEmpty()) {
            recipients.append(to);
            writtenRecipients.append(decoded(to));
        }
        fields = mailFields(url, recipients, writtenRecipients, attachments);
        for (const QString &file : attachmentsAnywhere(QString::fromLatin1(url.toEncoded(QUrl::RemoveScheme)))) {
            if (!attachments.contains(file))
                attachments.append(file);
        }
        host = recipients.join(QLatin1String(", "));
        shownHost = host;
        const QString decodedRecipients = writtenRecipients.join(QLatin1String(", "));
        if (decodedRecipients != host)
            written = escaped(decodedRecipients);
    } else {
        // A telephone number: the whole of what follows the scheme, as it
        // will be handed on.
        host = QString::fromLatin1(url.toEncoded(QUrl::RemoveScheme));
        shownHost = shortened(host, shownAddressLength);
        const QString decodedNumber = decoded(host);
        if (decodedNumber != host)
            written = shortened(escaped(decodedNumber), shownAddressLength);
    }
    QStringList shownAttachments;
    for (const QString &file : std::as_const(attachments))
        shownAttachments.append(escaped(file));
    return {
        {QStringLiteral("address"), address},
        {QStringLiteral("shownAddress"), shortened(address, shownAddressLength)},
        {QStringLiteral("kind"), web ? QStringLiteral("web") : mail ? QStringLiteral("mail") : QStringLiteral("phone")},
        {QStringLiteral("scheme"), scheme},
        {QStringLiteral("host"), host},
        {QStringLiteral("shownHost"), shownHost},
        {QStringLiteral("owner"), owner},
        {QStringLiteral("writtenHost"), written},
        {QStringLiteral("path"), path},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("attachments"), shownAttachments},
        {QStringLiteral("opens"), attachments.isEmpty()},
        {QStringLiteral("canAllowHost"), web && !url.host().isEmpty()},
    };
}
