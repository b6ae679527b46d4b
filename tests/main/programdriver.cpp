#include "programdriver.h"

#include "fakeservice.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QtTest>

namespace ProgramDriver {

namespace {

void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

} // namespace

QProcessEnvironment environment(const Profile &profile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), profile.home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.dataHome);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile.home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    return env;
}

void prepare(Profile &profile, const FakeService &fake)
{
    QVERIFY(profile.home.isValid());
    profile.dataHome = profile.home.filePath(QStringLiteral("data"));
    const QString runtime = profile.home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSettings settings(profile.home.filePath(QStringLiteral("config/Paperloom/Paperloom.conf")),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("service/apiUrl"), fake.url().toString());
    settings.setValue(QStringLiteral("service/webUrl"), fake.url().toString());
    settings.setValue(QStringLiteral("updates/feedUrl"), fake.url(QStringLiteral("updates")).toString());
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void start(QProcess &app, const Profile &profile, const QStringList &arguments)
{
    app.setProcessEnvironment(environment(profile));
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(PAPERLOOM_APP_PATH), arguments);
    QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
}

bool waitForOutput(QProcess &app, QByteArray &seen, const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text)) {
        if (deadline.hasExpired() || app.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);
        seen += app.readAll();
    }
    return true;
}

void stop(QProcess &app)
{
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished(5000);
    }
}

WId visibleWindow()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^Paperloom$")});
    if (!search.waitForFinished(10000) || search.exitCode() != 0)
        return 0;
    const QList<QByteArray> ids = search.readAllStandardOutput().trimmed().split('\n');
    return ids.isEmpty() ? 0 : WId(ids.last().trimmed().toULongLong());
}

void focusWindow(WId window)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    QTest::qWait(300);
}

void pressKeys(const QStringList &keys, int pauseMs)
{
    for (const QString &key : keys) {
        xdotool({QStringLiteral("key"), key});
        QTest::qWait(pauseMs);
    }
}

void typeText(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void click(WId window, QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(at.x()), QString::number(at.y())});
    QTest::qWait(100);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

QImage grab(WId window)
{
    return window ? QGuiApplication::primaryScreen()->grabWindow(window).toImage() : QImage();
}

double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (qAbs(qRed(p[col]) - qRed(q[col])) > 40 || qAbs(qGreen(p[col]) - qGreen(q[col])) > 40
                || qAbs(qBlue(p[col]) - qBlue(q[col])) > 40)
                ++differing;
        }
    }
    return double(differing) / double(qint64(x.width()) * x.height());
}

void compareWithReference(QProcess &app, QByteArray &seen, const QString &name, double tolerance)
{
    const QString reference = QStringLiteral(PAPERLOOM_REFERENCE_DIR "/") + name + QStringLiteral(".png");
    const QString artefact = QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".png");
    QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
    const QImage expected(reference);
    const bool renew = qEnvironmentVariableIntValue("PAPERLOOM_RENEW_REFERENCES") == 1;
    QImage picture;
    double share = 1.0;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QTest::qWait(1000);
        seen += app.readAll();
        const QImage now = grab(visibleWindow());
        if (!now.isNull())
            picture = now;
        share = differingShare(picture, expected);
        if (!renew && share < tolerance)
            break;
    }
    QFile output(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".log"));
    if (output.open(QIODevice::WriteOnly))
        output.write(seen);
    QVERIFY2(!picture.isNull(), "the window could be grabbed");
    QVERIFY(picture.save(artefact));
    if (renew) {
        QVERIFY(picture.save(reference));
        qInfo() << "reference renewed:" << reference;
        return;
    }
    QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("no reference picture; this run's is ") + artefact));
    QVERIFY2(share < tolerance, qPrintable(QStringLiteral("%1% of the pixels differ; see %2")
                                               .arg(share * 100, 0, 'f', 2)
                                               .arg(artefact)));
}

} // namespace ProgramDriver
