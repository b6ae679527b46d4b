// What the reader is shown of an address a book links to before it opens:
// the address as it will be opened, in ASCII, and its host on its own, so
// that a host that only looks like another is plain to see; the owner of a
// long host, every field of a mail address, escapes for the characters that
// would reorder or break the text; and what the session allows.

#include "linkdescription.h"
#include "useractiongate.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

class TestUserActionGate : public QObject
{
    Q_OBJECT
private slots:
    void describedAddress_data();
    void describedAddress();
    void owner_data();
    void owner();
    void longHost();
    void mailFields_data();
    void mailFields();
    void escaped_data();
    void escaped();
    void sessionAllowance_data();
    void sessionAllowance();
    void nothingWaitingOpensNothing();
};

void TestUserActionGate::describedAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("writtenHost");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("canAllowHost");

    QTest::newRow("web") << "https://example.org/ok" << "https://example.org/ok" << "web" << "example.org" << ""
                         << "/ok" << true;
    QTest::newRow("port, query and fragment") << "http://example.org:8080/a?b=1#c" << "http://example.org:8080/a?b=1#c"
                                              << "web" << "example.org:8080" << "" << "/a?b=1#c" << true;
    // The name before "@" is no host.
    QTest::newRow("a name before the host") << "https://example.org@attacker.example/x"
                                            << "https://example.org@attacker.example/x" << "web" << "attacker.example"
                                            << "" << "/x" << true;
    // A Cyrillic "а" for the Latin one: the host is named in its ASCII form,
    // whatever the book wrote, and the letters it wrote are named too.
    QTest::newRow("a look-alike host") << QString::fromUtf8("https://\u0430pple.example/login")
                                       << "https://xn--pple-43d.example/login" << "web" << "xn--pple-43d.example"
                                       << QString::fromUtf8("\u0430pple.example") << "/login" << true;
    QTest::newRow("a look-alike host, as the page gives it") << "https://xn--pple-43d.example/"
                                                             << "https://xn--pple-43d.example/" << "web"
                                                             << "xn--pple-43d.example"
                                                             << QString::fromUtf8("\u0430pple.example") << "/" << true;
    QTest::newRow("letters beyond ASCII in the path") << QString::fromUtf8("https://example.org/caf\u00e9")
                                                      << "https://example.org/caf%C3%A9" << "web" << "example.org"
                                                      << "" << "/caf%C3%A9" << true;
    // Escapes of the characters that turn text around stay escapes.
    QTest::newRow("a character that turns text around") << "https://example.org/%E2%80%AEfdp.exe"
                                                        << "https://example.org/%E2%80%AEfdp.exe" << "web"
                                                        << "example.org" << "" << "/%E2%80%AEfdp.exe" << true;
    // The recipients are the host; the subject is a field of its own.
    QTest::newRow("mail") << "mailto:someone@example.org?subject=Hi" << "mailto:someone@example.org?subject=Hi"
                          << "mail" << "someone@example.org" << "" << "" << false;
    QTest::newRow("mail of other letters") << QString::fromUtf8("mailto:s\u00f6ren@example.org")
                                           << "mailto:s%C3%B6ren@example.org" << "mail" << "s%C3%B6ren@example.org"
                                           << QString::fromUtf8("s\u00f6ren@example.org") << "" << false;
    QTest::newRow("telephone") << "tel:+1-555-0100" << "tel:+1-555-0100" << "phone" << "+1-555-0100" << "" << ""
                               << false;
}

void TestUserActionGate::describedAddress()
{
    QFETCH(QString, url);
    const QVariantMap link = LinkDescription::describe(QUrl(url, QUrl::StrictMode));
    QTEST(link.value(QStringLiteral("address")).toString(), "address");
    QTEST(link.value(QStringLiteral("kind")).toString(), "kind");
    QTEST(link.value(QStringLiteral("host")).toString(), "host");
    QTEST(link.value(QStringLiteral("writtenHost")).toString(), "writtenHost");
    QTEST(link.value(QStringLiteral("path")).toString(), "path");
    QTEST(link.value(QStringLiteral("canAllowHost")).toBool(), "canAllowHost");
    // What is named in bold and as the address is ASCII: no letter in it can
    // pass for another script's, nor turn the text around.
    for (const char *key : {"address", "host"}) {
        const QString text = link.value(QLatin1String(key)).toString();
        for (const QChar c : text)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, qPrintable(text));
    }
    QCOMPARE(link.value(QStringLiteral("shownHost")).toString(), link.value(QStringLiteral("host")).toString());
    QCOMPARE(link.value(QStringLiteral("shownAddress")).toString(), link.value(QStringLiteral("address")).toString());
    QVERIFY(link.value(QStringLiteral("opens")).toBool());
    QVERIFY(!UserActionGate::allowedForSession(1, QUrl(url)));
}

// The part of a host that says who owns it, by the public suffix list: the
// label before the suffix, with it.
void TestUserActionGate::owner_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("owner");

    QTest::newRow("a name of its own") << "https://example.org/" << "example.org";
    QTest::newRow("labels before it") << "https://a.b.example.com/" << "example.com";
    QTest::newRow("a suffix of two labels") << "https://www.shop.example.co.uk/" << "example.co.uk";
    // Names under a suffix that anyone may register under are their own
    // owners.
    QTest::newRow("a private suffix") << "https://evil.github.io/" << "evil.github.io";
    QTest::newRow("a suffix itself") << "https://github.io/" << "github.io";
    // "*.kawasaki.jp" with the exception "!city.kawasaki.jp".
    QTest::newRow("a wildcard rule") << "https://a.b.kawasaki.jp/" << "a.b.kawasaki.jp";
    QTest::newRow("an exception to a wildcard") << "https://a.city.kawasaki.jp/" << "city.kawasaki.jp";
    QTest::newRow("a suffix in letters of its own") << QString::fromUtf8("https://a.shop.\u516c\u53f8.cn/")
                                                    << "shop.xn--55qx5d.cn";
    QTest::newRow("a suffix the list lacks") << "https://a.example.zz/" << "example.zz";
    QTest::newRow("one label") << "http://localhost:8080/" << "localhost";
    QTest::newRow("an address") << "http://127.0.0.1/" << "127.0.0.1";
    QTest::newRow("an IPv6 address") << "http://[::1]:8080/" << "[::1]";
    QTest::newRow("a port") << "https://www.example.org:8443/" << "example.org";
    QTest::newRow("upper case") << "https://WWW.Example.ORG/" << "example.org";
}

void TestUserActionGate::owner()
{
    QFETCH(QString, url);
    const QVariantMap link = LinkDescription::describe(QUrl(url, QUrl::StrictMode));
    QTEST(link.value(QStringLiteral("owner")).toString(), "owner");
    // The host as shown ends in its owner (and the port).
    const QString shown = link.value(QStringLiteral("shownHost")).toString();
    QFETCH(QString, owner);
    QVERIFY2(shown == owner || shown.startsWith(owner + QLatin1Char(':'))
                 || shown.contains(QLatin1Char('.') + owner),
             qPrintable(shown));
}

// A host of 223 characters whose first labels name another site: the host
// as shown keeps its start and its owner whole, with the middle of the
// labels before the owner left out.
void TestUserActionGate::longHost()
{
    const QString start = QStringLiteral("accounts.bank.example.com.");
    const QString owner = QStringLiteral("evil.co.uk");
    QString filler;
    while (filler.size() < 223)
        filler += QStringLiteral("secure-login-verify.");
    filler = filler.left(223 - start.size() - owner.size() - 2) + QStringLiteral("x.");
    const QString name = start + filler + owner;
    QCOMPARE(name.size(), 223);
    const QVariantMap link = LinkDescription::describe(QUrl(QStringLiteral("https://") + name + QStringLiteral("/in"),
                                                            QUrl::StrictMode));
    QCOMPARE(link.value(QStringLiteral("host")).toString(), name);
    QCOMPARE(link.value(QStringLiteral("owner")).toString(), QStringLiteral("evil.co.uk"));
    const QString shown = link.value(QStringLiteral("shownHost")).toString();
    QVERIFY2(shown.endsWith(QStringLiteral(".evil.co.uk")), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("accounts.bank.")), qPrintable(shown));
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.size() <= 72, qPrintable(shown));
    // A host of a thousand labels is no slower to name.
    QString many;
    for (int i = 0; i < 1000; ++i)
        many += QStringLiteral("a.");
    QCOMPARE(LinkDescription::registrableDomain(many + QStringLiteral("evil.co.uk")), QStringLiteral("evil.co.uk"));
}

// Every field of a mail address, the recipients first; the recipients of To
// are its host. One that asks a mail program to attach a file, read as
// written or as a program that decodes it first reads it, does not open.
void TestUserActionGate::mailFields_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("attachments");

    const QString longSubject(600, QLatin1Char('s'));
    QTest::newRow("a bcc behind a long subject")
        << "mailto:friend@example.org?subject=" + longSubject + "&bcc=spy@evil.example&cc=other@example.org"
        << "friend@example.org"
        << QStringList{"cc cc other@example.org", "bcc bcc spy@evil.example", "subject subject " + longSubject}
        << QStringList{};
    QTest::newRow("recipients in To fields") << "mailto:a@example.org,b@example.org?to=c@example.org&To=d@example.org"
                                             << "a@example.org,b@example.org, c@example.org, d@example.org"
                                             << QStringList{} << QStringList{};
    QTest::newRow("no recipient but a bcc") << "mailto:?bcc=spy@evil.example&body=Hello%20there" << ""
                                            << QStringList{"bcc bcc spy@evil.example", "body body Hello there"}
                                            << QStringList{};
    QTest::newRow("other headers, in their order") << "mailto:a@example.org?In-Reply-To=%3Cid@x%3E&X-Mailer=y&subject=s"
                                                   << "a@example.org"
                                                   << QStringList{"subject subject s", "other In-Reply-To <id@x>",
                                                                  "other X-Mailer y"}
                                                   << QStringList{};
    QTest::newRow("what follows a #") << "mailto:a@example.org?subject=s#more" << "a@example.org"
                                      << QStringList{"subject subject s", "other # more"} << QStringList{};
    QTest::newRow("attach") << "mailto:a@example.org?subject=Hi&attach=~/.ssh/id_rsa" << "a@example.org"
                            << QStringList{"attach attach ~/.ssh/id_rsa", "subject subject Hi"}
                            << QStringList{"~/.ssh/id_rsa"};
    QTest::newRow("attachment, in capitals") << "mailto:a@example.org?ATTACHMENT=file:///etc/passwd" << "a@example.org"
                                             << QStringList{"attach ATTACHMENT file:///etc/passwd"}
                                             << QStringList{"file:///etc/passwd"};
    QTest::newRow("an escaped name") << "mailto:a@example.org?%61ttach=/etc/passwd" << "a@example.org"
                                     << QStringList{"attach attach /etc/passwd"} << QStringList{"/etc/passwd"};
    QTest::newRow("a field hidden in a subject") << "mailto:a@example.org?subject=Hi%26attach%3D%2Fetc%2Fpasswd"
                                                 << "a@example.org"
                                                 << QStringList{"attach attach /etc/passwd",
                                                                "subject subject Hi&attach=/etc/passwd"}
                                                 << QStringList{"/etc/passwd"};
    // What is shortened of a long value never hides a field written in it:
    // each is a field of its own, the recipients among the recipients.
    const QString half(700, QLatin1Char('s'));
    const QString shortenedSubject = LinkDescription::shortened(half + "&bcc=spy@evil.example&to=spy2@evil.example&" + half, 1000);
    QTest::newRow("a bcc and a to behind an escaped & in a long subject")
        << "mailto:friend@example.org?subject=" + half + "%26bcc=spy@evil.example%26to=spy2@evil.example%26" + half
        << "friend@example.org, spy2@evil.example"
        << QStringList{"bcc bcc spy@evil.example", "subject subject " + shortenedSubject} << QStringList{};
    QTest::newRow("a field escaped twice in a long subject")
        << "mailto:friend@example.org?subject=" + half + "%2526cc%253Dspy@evil.example%2526" + half << "friend@example.org"
        << QStringList{"cc cc spy@evil.example",
                       "subject subject " + LinkDescription::shortened(half + "%26cc%3Dspy@evil.example%26" + half, 1000)}
        << QStringList{};
    // An attachment asked for in any form a mail program reads.
    QTest::newRow(";attach= in a subject") << "mailto:a@example.org?subject=Hi;attach=/etc/passwd" << "a@example.org"
                                           << QStringList{"attach attach /etc/passwd",
                                                          "subject subject Hi;attach=/etc/passwd"}
                                           << QStringList{"/etc/passwd"};
    QTest::newRow("#&attach= in the fragment") << "mailto:a@example.org?subject=Hi#&attach=/etc/passwd"
                                               << "a@example.org"
                                               << QStringList{"attach attach /etc/passwd", "subject subject Hi",
                                                              "other # &attach=/etc/passwd"}
                                               << QStringList{"/etc/passwd"};
    QTest::newRow("#attach= in the fragment") << "mailto:a@example.org#attachment=~/.ssh/id_rsa" << "a@example.org"
                                              << QStringList{"attach attachment ~/.ssh/id_rsa",
                                                             "other # attachment=~/.ssh/id_rsa"}
                                              << QStringList{"~/.ssh/id_rsa"};
    QTest::newRow("a field hidden in the recipient") << "mailto:a@example.org%3Fattach=%2Fetc%2Fpasswd"
                                                     << "a@example.org%3Fattach=%2Fetc%2Fpasswd" << QStringList{}
                                                     << QStringList{"/etc/passwd"};
    QTest::newRow("attached, said in a subject") << "mailto:a@example.org?subject=Please%20see%20attached"
                                                 << "a@example.org" << QStringList{"subject subject Please see attached"}
                                                 << QStringList{};
}

void TestUserActionGate::mailFields()
{
    QFETCH(QString, url);
    const QVariantMap link = LinkDescription::describe(QUrl(url, QUrl::StrictMode));
    QCOMPARE(link.value(QStringLiteral("kind")).toString(), QStringLiteral("mail"));
    QTEST(link.value(QStringLiteral("host")).toString(), "host");
    QStringList fields;
    for (const QVariant &field : link.value(QStringLiteral("fields")).toList()) {
        const QVariantMap f = field.toMap();
        fields.append(f.value(QStringLiteral("field")).toString() + QLatin1Char(' ')
                      + f.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                      + f.value(QStringLiteral("value")).toString());
    }
    QTEST(fields, "fields");
    QFETCH(QStringList, attachments);
    QCOMPARE(link.value(QStringLiteral("attachments")).toStringList(), attachments);
    QCOMPARE(link.value(QStringLiteral("opens")).toBool(), attachments.isEmpty());
    QVERIFY(!link.value(QStringLiteral("canAllowHost")).toBool());
}

// Characters that reorder, break or hide text are shown as escapes, in the
// fields of a mail address, in what the book wrote of its recipients, and in
// a telephone number.
void TestUserActionGate::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a right-to-left override") << QString::fromUtf8("\u202Etxt.exe") << "\\u{202E}txt.exe";
    QTest::newRow("embeddings and the pop") << QString::fromUtf8("\u202A\u202B\u202C\u202D")
                                            << "\\u{202A}\\u{202B}\\u{202C}\\u{202D}";
    QTest::newRow("isolates") << QString::fromUtf8("\u2066\u2067\u2068\u2069") << "\\u{2066}\\u{2067}\\u{2068}\\u{2069}";
    QTest::newRow("marks") << QString::fromUtf8("a\u200Eb\u200Fc\u061Cd") << "a\\u{200E}b\\u{200F}c\\u{061C}d";
    QTest::newRow("line breaks and tabs") << "a\r\nb\tc" << "a\\u{000D}\\u{000A}b\\u{0009}c";
    QTest::newRow("line and paragraph separators") << QString::fromUtf8("a\u2028b\u2029c") << "a\\u{2028}b\\u{2029}c";
    QTest::newRow("other controls and zero widths") << QString(QChar(0)) + QString::fromUtf8("\u0085\u200B\uFEFF\u00AD")
                                                    << "\\u{0000}\\u{0085}\\u{200B}\\u{FEFF}\\u{00AD}";
    QTest::newRow("a tag character") << QString::fromUtf8("a\U000E0041") << "a\\u{E0041}";
    QTest::newRow("letters of any script stay") << QString::fromUtf8("s\u00f6ren \u0627\u0644 \u65e5\u672c \U0001F600")
                                                << QString::fromUtf8("s\u00f6ren \u0627\u0644 \u65e5\u672c \U0001F600");
}

void TestUserActionGate::escaped()
{
    QFETCH(QString, text);
    QTEST(LinkDescription::escaped(text), "shown");

    // As a mail address and a telephone number carry it.
    QFETCH(QString, shown);
    const QString escapes = QString::fromLatin1(QUrl::toPercentEncoding(text));
    const QVariantMap mail = LinkDescription::describe(
        QUrl("mailto:a@example.org?subject=" + escapes + "&bcc=b@example.org", QUrl::StrictMode));
    const QVariantList fields = mail.value(QStringLiteral("fields")).toList();
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("b@example.org"));
    QCOMPARE(fields.at(1).toMap().value(QStringLiteral("value")).toString(), shown);
    const QVariantMap recipient = LinkDescription::describe(QUrl("mailto:a" + escapes + "@example.org", QUrl::StrictMode));
    QCOMPARE(recipient.value(QStringLiteral("writtenHost")).toString(), "a" + shown + "@example.org");
    const QVariantMap phone = LinkDescription::describe(QUrl("tel:+1" + escapes, QUrl::StrictMode));
    QCOMPARE(phone.value(QStringLiteral("writtenHost")).toString(), "+1" + shown);
}

// What the reader allowed for the session holds for one scheme, host and
// port, in one book.
void TestUserActionGate::sessionAllowance_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("askedBook");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("the same") << "https://example.org/other" << 0 << true;
    QTest::newRow("the host in capitals") << "https://EXAMPLE.org/" << 0 << true;
    QTest::newRow("the scheme's own port, given") << "https://example.org:443/" << 0 << true;
    QTest::newRow("http") << "http://example.org/" << 0 << false;
    QTest::newRow("another port") << "https://example.org:8443/" << 0 << false;
    QTest::newRow("a name under the host") << "https://www.example.org/" << 0 << false;
    QTest::newRow("another book") << "https://example.org/" << 1 << false;
    QTest::newRow("no book") << "https://example.org/" << -1 << false;
}

void TestUserActionGate::sessionAllowance()
{
    QFETCH(QString, asked);
    QFETCH(int, askedBook);
    // Each row allows in books of its own, so that rows do not meet.
    static int nextBook = 1000;
    const int book = nextBook;
    nextBook += 2;
    UserActionGate::allowForSession(book, QUrl(QStringLiteral("https://example.org/page")));
    QTEST(UserActionGate::allowedForSession(askedBook < 0 ? -1 : book + askedBook, QUrl(asked)), "allowed");
    // Without a book nothing is kept.
    UserActionGate::allowForSession(-1, QUrl(QStringLiteral("https://example.org/page")));
    QVERIFY(!UserActionGate::allowedForSession(-1, QUrl(QStringLiteral("https://example.org/page"))));
}

// An answer with no question up opens nothing and says nothing.
void TestUserActionGate::nothingWaitingOpensNothing()
{
    UserActionGate gate;
    QSignalSpy checked(&gate, &UserActionGate::pressedLinkChecked);
    QSignalSpy pending(&gate, &UserActionGate::consentPendingChanged);
    QVERIFY(!gate.consentPending());
    QVERIFY(!gate.openConsented(true));
    gate.refuseConsent();
    QCOMPARE(checked.count(), 0);
    QCOMPARE(pending.count(), 0);
    // Without a click in a view, no address gets as far as the question.
    QSignalSpy asked(&gate, &UserActionGate::consentRequested);
    QVERIFY(!gate.openPressedLink(QStringLiteral("https://example.org/"), QStringLiteral("https://example.org/")));
    QCOMPARE(asked.count(), 0);
    QVERIFY(!gate.consentPending());
}

QTEST_MAIN(TestUserActionGate)
#include "tst_useractiongate.moc"
