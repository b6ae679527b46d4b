// What the reader is shown of an address a book links to before it opens:
// the address as it will be opened, in ASCII, and its host on its own, so
// that a host that only looks like another is plain to see.

#include "useractiongate.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

class TestUserActionGate : public QObject
{
    Q_OBJECT
private slots:
    void describedAddress_data();
    void describedAddress();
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
    QTest::newRow("mail") << "mailto:someone@example.org?subject=Hi" << "mailto:someone@example.org?subject=Hi"
                          << "mail" << "someone@example.org?subject=Hi" << "" << "" << false;
    QTest::newRow("mail of other letters") << QString::fromUtf8("mailto:s\u00f6ren@example.org")
                                           << "mailto:s%C3%B6ren@example.org" << "mail" << "s%C3%B6ren@example.org"
                                           << QString::fromUtf8("s\u00f6ren@example.org") << "" << false;
    QTest::newRow("telephone") << "tel:+1-555-0100" << "tel:+1-555-0100" << "phone" << "+1-555-0100" << "" << ""
                               << false;
}

void TestUserActionGate::describedAddress()
{
    QFETCH(QString, url);
    const QVariantMap link = UserActionGate::describeAddress(QUrl(url, QUrl::StrictMode));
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
    QVERIFY(!UserActionGate::hostAllowedForSession(QUrl(url)));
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
