/*
 * Paints a logo window during start-up, adds progress words when the start is slow, and hides it
 * once a Qt Quick window has swapped a frame. The constructor settles the dark or light variant.
 * present() shows the window, starts m_shown and installs an application-wide event filter, which
 * hooks finish() to the first frame. m_shown doubles as the state flag: it is valid from present()
 * to finish(), and say() drops words outside that span. Store signals supply the words and keep
 * the saved appearance current.
 */
#include "splashscreen.h"

#include "AppStorage/datastore.h"
#include "appcapabilities.h"

#include <desktopsettings.h>

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtQuick/QQuickWindow>
#include <QtSvg/QSvgRenderer>

#include <algorithm>

#include <unistd.h>

namespace {

const QString AppearanceKey = QStringLiteral("appearance");
const QString AppearanceOption = QStringLiteral("--appearance=");

// Milliseconds since this process was created, from the kernel's record of
// its start (clock ticks after boot) and the time since boot; -1 when
// unknown.
qint64 millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks; fields count from after its ')'.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    // Skipping the ')' and the blank after it puts field 3 at index 0, hence field 22 at index 19.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // starttime is field 22 of the whole line, the 20th after the name.
    if (fields.size() < 20)
        return -1;
    bool ok = false;
    const double startTicks = fields.at(19).toDouble(&ok);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!ok || ticksPerSecond <= 0)
        return -1;
    // The first number in /proc/uptime is the seconds since boot.
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble(&ok);
    if (!ok)
        return -1;
    // For example, 12000 start ticks at 100 per second is 120 s after boot; with 121.5 s of uptime
    // the process is 1500 ms old.
    return qint64((upSeconds - startTicks / double(ticksPerSecond)) * 1000.0);
}

} // namespace

SplashScreen::SplashScreen()
{
    const auto scheme = DesktopSettings::instance()->colorScheme();
    // An unknown system scheme counts as not dark here.
    m_dark = isDarkFor(storedAppearance(), QCoreApplication::arguments(),
                       scheme && *scheme == DesktopSettings::ColorScheme::Dark);
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(AppCapabilities::displayName());
}

// A start that takes longer than this says what it is doing.
constexpr int QuietMilliseconds = 2000;

// An unknown step gives an empty string, which say() ignores, so the words already showing stay.
QString SplashScreen::wordsFor(const QString &step)
{
    if (step == QLatin1String("opening"))
        return tr("Opening the library…");
    if (step == QLatin1String("checking"))
        return tr("Checking the library…");
    if (step == QLatin1String("waiting"))
        return tr("Waiting for the library: another program is using it…");
    if (step == QLatin1String("retrying"))
        return tr("Reading the library again: the disk failed a read…");
    if (step == QLatin1String("reading"))
        return tr("Reading the library…");
    if (step == QLatin1String("ready"))
        return tr("Opening the shelf…");
    return QString();
}

void SplashScreen::followStart(DataStore *store)
{
    if (!store)
        return;
    connect(store, &DataStore::startStepChanged, this, [this](const QString &step) { say(wordsFor(step)); });
    const QPointer<DataStore> guarded(store);
    connect(store, &DataStore::readyChanged, this, [this, guarded] {
        if (guarded && guarded->ready())
            say(wordsFor(QStringLiteral("ready")));
    });
}

void SplashScreen::say(const QString &words)
{
    if (words.isEmpty() || words == m_words || isFinished())
        return;
    // The words are kept even while the splash is still quiet, so the timer in present() finds the
    // latest ones when it fires.
    m_words = words;
    if (!m_saying)
        return;
    qDebug().noquote() << "Splash says:" << m_words;
    update();
}

void SplashScreen::storeAppearance(const QString &appearance)
{
    QSettings settings;
    settings.setValue(AppearanceKey, appearance);
}

void SplashScreen::mirrorAppearance(DataStore *store)
{
    if (!store)
        return;
    const QPointer<DataStore> guarded(store);
    const auto write = [guarded] {
        // Until the store is ready its setting is not written, so the choice saved by an earlier
        // run is not overwritten. The guard matters most for aboutToQuit, which can fire after the
        // store is gone.
        if (guarded && guarded->ready())
            storeAppearance(guarded->settings()->appearance());
    };
    connect(store, &DataStore::readyChanged, this, write);
    connect(store->settings(), &Settings::appearanceChanged, this, write);
    connect(qApp, &QCoreApplication::aboutToQuit, this, write);
    // Covers a store that was ready before the connections were made.
    write();
}

QString SplashScreen::storedAppearance()
{
    const QSettings settings;
    return settings.value(AppearanceKey, QStringLiteral("auto")).toString();
}

bool SplashScreen::isDarkFor(const QString &stored, const QStringList &arguments, bool systemDark)
{
    QString appearance = stored;
    // With "dark" stored, "--appearance=light" gives false whatever the system prefers. A value
    // other than "dark" or "auto" counts as light.
    for (const QString &argument : arguments) {
        if (argument.startsWith(AppearanceOption))
            appearance = argument.mid(AppearanceOption.size());
    }
    return appearance == QLatin1String("dark") || (appearance == QLatin1String("auto") && systemDark);
}

void SplashScreen::present()
{
    // screenAt() gives null when no screen contains the cursor position. With no screen at all,
    // the geometry is left to the platform.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect geometry(0, 0, 640, 360);
        // On an available area of 1920x1040 at the origin, the window's top left corner lands at
        // (640, 340).
        geometry.moveCenter(screen->availableGeometry().center());
        setGeometry(geometry);
    }
    // Rounded corners are the window manager's business here.
    show();
    QElapsedTimer waiting;
    waiting.start();
    // Runs the event loop in slices of up to 10 ms until the window is exposed, so it can be
    // painted before the caller goes on with start-up work. After 500 ms it goes on regardless.
    // Other pending events are handled here too, so callers must expect re-entry.
    while (!isExposed() && waiting.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // From here isFinished() is false, and say() and finish() take effect.
    m_shown.start();
    m_shownAfterStart = millisecondsSinceProcessStart();
    qApp->installEventFilter(this);
    QTimer::singleShot(QuietMilliseconds, this, [this] {
        if (isFinished() || m_words.isEmpty())
            return;
        m_saying = true;
        qDebug().noquote() << "Splash says:" << m_words;
        update();
    });
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose) {
        // The splash's own expose events pass through here as well, but it is a raster window, so
        // the cast gives null and it cannot finish itself.
        auto *window = qobject_cast<QQuickWindow *>(watched);
        if (window && window->isExposed())
            connect(window, &QQuickWindow::frameSwapped, this, &SplashScreen::finish, Qt::SingleShotConnection);
    }
    return QRasterWindow::eventFilter(watched, event);
}

// Does nothing unless present() has started m_shown, and nothing on a second call.
void SplashScreen::finish()
{
    if (!m_shown.isValid())
        return;
    qApp->removeEventFilter(this);
    qDebug().nospace() << "Splash shown " << m_shownAfterStart << " ms after the app started, and for "
                       << m_shown.elapsed() << " ms until its first window drew";
    // Must come after elapsed() is read above. From here on say() ignores new words, although the
    // window stays visible for another 300 ms and overlaps the new one.
    m_shown.invalidate();
    QTimer::singleShot(300, this, &QWindow::hide);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(0, 0), size()), m_dark ? QColor(36, 36, 37) : QColor(Qt::white));
    // The icon names give the shade of the logo, not of the background: the light logo goes on
    // dark.
    QSvgRenderer logo(m_dark ? QStringLiteral(":/qt/qml/PaperloomDesktop/icons/splash_light.svg")
                             : QStringLiteral(":/qt/qml/PaperloomDesktop/icons/splash_dark.svg"));
    if (!logo.isValid())
        return;
    // Fits the logo into 320 pixels of width and the window's height; a 400x100 logo becomes
    // 320x80.
    const QSize target = logo.defaultSize().scaled(QSize(320, height()), Qt::KeepAspectRatio);
    QRect rect(QPoint(0, 0), target);
    rect.moveCenter(QRect(QPoint(0, 0), size()).center());
    logo.render(&painter, rect);
    if (!m_saying || m_words.isEmpty())
        return;
    // Under the logo, in the background's readable ink.
    painter.setPen(m_dark ? QColor(0xe6, 0xe6, 0xe8) : QColor(0x3c, 0x3c, 0x43));
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    // In a window 360 high, an 80 high logo ends at 219 and the words start at 243. A taller logo
    // cannot push them below 304, which leaves 24 pixels under the 32 high line.
    const QRect line(0, std::min(rect.bottom() + 24, height() - 56), width(), 32);
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, m_words);
}
