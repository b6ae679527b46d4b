#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

// What the reader is shown of an address a book links to before it leaves
// the program, worked out so that nothing of what opens hides in the
// question: the part of a web host that says who owns it (the registrable
// domain) named whole however long the rest of the host is, every recipient
// and field of a mail address on a line of its own, the characters that
// reorder or break text shown as escapes, and a mail address that asks a
// mail program to attach a file marked as one that does not open.
//
// The registrable domain comes from the public suffix list compiled into
// QtNetwork (its private qIsEffectiveTLD, the check its cookie jar makes),
// so that no list is read from the network or the disk.
class LinkDescription : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LinkDescription(QObject *parent = nullptr);

    // What the reader is shown of an address:
    // - "address": the address as it will be opened (in ASCII: percent
    //   escapes, and a host of other scripts in its ASCII form), and
    //   "shownAddress", the same shortened in its middle when very long;
    // - "kind" ("web", "mail" or "phone") and "scheme";
    // - "host": a web address's host (and port) in ASCII, the recipients of
    //   a mail address as the address writes them, or the number; and
    //   "shownHost", the host with a long run of labels before its owner
    //   shortened in its middle, the owner always whole;
    // - "owner": a web host's registrable domain (or the whole host, where
    //   it has none: an address, a single name, a public suffix itself);
    // - "writtenHost": the host or recipients as the book wrote them, where
    //   that differs (letters beyond ASCII, escapes decoded), else empty;
    // - "path": what follows a web address's host;
    // - "fields": a mail address's fields other than its recipients of To,
    //   each {"field": "cc", "bcc", "subject", "body", "attach" or
    //   "other", "name": the name as written, "value"}, the recipients
    //   first;
    // - "attachments": the files a mail address asks to attach;
    // - "opens": whether the address may open at all (not one asking to
    //   attach a file);
    // - "canAllowHost": whether its host can be allowed for the session.
    // Every text meant to be read has its bidi, line-break, control and
    // format characters escaped.
    static QVariantMap describe(const QUrl &url);
    Q_INVOKABLE QVariantMap describeAddress(const QString &address) const;

    // The part of a host (ASCII, lower case) that says who owns it: the
    // label before its public suffix, with the suffix.
    static QString registrableDomain(const QString &host);
    // The text with every character that reorders, breaks or hides text
    // written as \u{XXXX}.
    static QString escaped(const QString &text);
    // The text with its middle left out (an ellipsis in its place) when it
    // is longer than `length`.
    static QString shortened(const QString &text, qsizetype length);
};
