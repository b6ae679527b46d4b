/*
 * Checks the bar code encoder from two sides: against a symbol table kept here, and by drawing the
 * modules as a picture that the zbarimg program reads. The symbol test compares the value list,
 * then reads the module string back through the table, so a wrong pattern shows even where the
 * list is right. The picture test needs zbarimg installed and writes to a temporary directory
 * shared by its rows.
 */
#include <code128.h>

#include <QtCore/qprocess.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qimage.h>
#include <QtGui/qpainter.h>
#include <QtTest/qtest.h>

class TstCode128 : public QObject
{
    Q_OBJECT

private slots:
    void symbols_data();
    void symbols();
    void unencodable_data();
    void unencodable();
    void decodedByZbar_data();
    void decodedByZbar();

private:
    static QList<int> valuesOf(const QString &modules);
    // Deleted along with the test object. Each row writes code.png here again, so rows must run
    // one after another.
    QTemporaryDir m_dir;
};

// The standard's symbol table as bar and space widths, values 0 to 105.
static const char *const kWidths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};

// The symbol values of a module string, check symbol included, stop excluded;
// -1 for a pattern that is no symbol.
QList<int> TstCode128::valuesOf(const QString &modules)
{
    QList<int> values;
    // A symbol is 11 modules wide and the stop 13, so the loop ends where just the stop is left.
    // "1" gives 46 modules: symbols are read at 0, 11 and 22, and 33 + 13 ends the loop.
    for (qsizetype at = 0; at + 13 < modules.size(); at += 11) {
        const QString pattern = modules.mid(at, 11);
        int found = -1;
        for (int v = 0; v < 106 && found < 0; ++v) {
            QString drawn;
            bool bar = true;
            // Widths start with a bar and then alternate: "212222" becomes 11011001100.
            for (const char *w = kWidths[v]; *w; ++w, bar = !bar)
                drawn += QString(*w - '0', bar ? QLatin1Char('1') : QLatin1Char('0'));
            if (drawn == pattern)
                found = v;
        }
        values.append(found);
    }
    return values;
}

void TstCode128::symbols_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("check");
    // The check is the start value plus each later value times its position, modulo 103: 104 + 1 *
    // 17 = 121 leaves 18. Start 104 opens set B, where a value is the ASCII code less 32; start
    // 105 opens set C, with two digits to a value.
    QTest::newRow("1") << "1" << QList<int>{104, 17} << 18;
    QTest::newRow("12") << "12" << QList<int>{105, 12} << 14;
    QTest::newRow("123") << "123" << QList<int>{105, 12, 101, 19} << 67;
    QTest::newRow("01") << "01" << QList<int>{105, 1} << 3;
    QTest::newRow("1234567") << "1234567" << QList<int>{105, 12, 34, 56, 101, 23} << 48;
    QTest::newRow("AB1234") << "AB1234" << QList<int>{104, 33, 34, 99, 12, 34} << 102;
    // Of the five digits the first stays in set B as 17, so that after the switch 99 the rest
    // pairs up as 23 and 45.
    QTest::newRow("A12345") << "A12345" << QList<int>{104, 33, 17, 99, 23, 45} << 64;
    // 101 switches to set A, which has the capital B; the lower-case letters in the next two rows
    // need 100, set B.
    QTest::newRow("A1234B") << "A1234B" << QList<int>{104, 33, 99, 12, 34, 101, 34} << 83;
    QTest::newRow("123a") << "123a" << QList<int>{105, 12, 100, 19, 65} << 16;
    QTest::newRow("12ab34") << "12ab34" << QList<int>{105, 12, 100, 65, 66, 19, 20} << 64;
    QTest::newRow("ab") << "ab" << QList<int>{104, 65, 66} << 95;
    // The check value -1 tells symbols() not to compare it.
    QTest::newRow("three digits later stay in B") << "x123" << QList<int>{104, 88, 17, 18, 19} << -1;
}

void TstCode128::symbols()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, values);
    QFETCH(int, check);
    QCOMPARE(Code128::symbols(text), values);
    const QString modules = Code128::modules(text);
    // The check adds one symbol to the values. A mismatch returns here, so takeLast() below never
    // meets an empty list.
    QCOMPARE(modules.size(), 11 * (values.size() + 1) + 13);
    QVERIFY(modules.endsWith(QLatin1String("1100011101011")));
    QCOMPARE(modules.count(QLatin1Char('1')) + modules.count(QLatin1Char('0')), modules.size());
    QList<int> drawn = valuesOf(modules);
    const int drawnCheck = drawn.takeLast();
    QCOMPARE(drawn, values);
    if (check >= 0)
        QCOMPARE(drawnCheck, check);
}

// One character outside printable ASCII voids the whole text. Tab and line break are to be refused
// although the standard's set A has control characters.
void TstCode128::unencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("tab") << QStringLiteral("a\tb");
    QTest::newRow("line break") << QStringLiteral("a\nb");
    QTest::newRow("non-ASCII letter") << QStringLiteral("caf\u00e9");
    QTest::newRow("DEL") << QStringLiteral("a\x7f");
}

void TstCode128::unencodable()
{
    QFETCH(QString, text);
    QCOMPARE(Code128::modules(text), QString());
    QVERIFY(Code128::symbols(text).isEmpty());
}

void TstCode128::decodedByZbar_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one digit") << "1";
    QTest::newRow("digit pairs") << "1234567";
    QTest::newRow("B then C") << "AB1234";
    QTest::newRow("odd run") << "A12345";
    QTest::newRow("C to A") << "A1234B";
    QTest::newRow("C to B") << "12ab34";
    QTest::newRow("lower case") << "ab";
    QTest::newRow("set A punctuation") << "12[HELLO]^_";
    QTest::newRow("all printable") << QString::fromLatin1(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
    // The pairs 00 to 99, zero-padded to 200 digits, cover the digit values of set C.
    QTest::newRow("every pair") << [] {
        QString s;
        for (int i = 0; i < 100; ++i)
            s += QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        return s;
    }();
    QTest::newRow("long mixed") << "ISBN 978-3-16-148410-0 / shelf 0042 / copy 7";
}

void TstCode128::decodedByZbar()
{
    QFETCH(QString, text);
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // A missing decoder fails the test rather than skipping it, so the check can't drop out
    // unnoticed.
    if (zbarimg.isEmpty())
        QFAIL("zbarimg (zbar-tools) is needed to check the bar codes independently");
    QVERIFY(m_dir.isValid());

    const QString modules = Code128::modules(text);
    QVERIFY(!modules.isEmpty());
    // The quiet zone is counted in modules at either end; the standard asks for at least 10. "1"
    // gives (46 + 24) * 3 = 210 pixels.
    const int moduleWidth = 3, quiet = 12, height = 80;
    QImage image((modules.size() + 2 * quiet) * moduleWidth, height, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < modules.size(); ++i) {
        if (modules.at(i) == QLatin1Char('1'))
            painter.fillRect((quiet + i) * moduleWidth, 0, moduleWidth, height, Qt::black);
    }
    painter.end();
    const QString file = m_dir.filePath(QStringLiteral("code.png"));
    QVERIFY(image.save(file));

    QProcess zbar;
    // Order counts: the first -S turns every symbology off, the second turns Code 128 back on.
    // --raw leaves out the type prefix.
    zbar.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                         QStringLiteral("-Sdisable"), QStringLiteral("-Scode128.enable"), file});
    QVERIFY(zbar.waitForFinished(30000));
    QCOMPARE(zbar.exitCode(), 0);
    QByteArray out = zbar.readAllStandardOutput();
    // Drops just the line end zbarimg adds; trimming could also take blanks belonging to the text.
    if (out.endsWith('\n'))
        out.chop(1);
    QCOMPARE(QString::fromLatin1(out), text);
}

QTEST_GUILESS_MAIN(TstCode128)
#include "tst_code128.moc"
