// The document view under the X server with the real web engine: a Qt Quick
// Test run over docview/, started the way the program starts the engine (the
// book scheme registered, the engine's flags and its switch for screen
// readers set before the application exists), with the shared QML test host
// and the program's own modules.
// The tests also get where the sample books are, a way to end the page's
// render process, and the program's log as it was written.

#include "../../animatedpicture.h"
#include "../../app/AppStorage/rawzip.h"
#include "../../childrun.h"
#include "../../grainypicture.h"
#include "../../onebitpng.h"
#include "../../samplebooks.h"
#include "bookschemehandler.h"
#include "epubstore.h"
#include "freedmemory.h"
#include "qmltesthost.h"
#include "qzip/qzip.h"
#include "readerchromiumflags.h"
#include "layersout.h"
#include "readerlayers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtCore/QMutex>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <sys/types.h>

Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(EpubReaderPlugin)
Q_IMPORT_QML_PLUGIN(PagesPlugin)
Q_IMPORT_QML_PLUGIN(LoginWizardPlugin)
Q_IMPORT_QML_PLUGIN(TtsPlugin)

namespace {

// The sample books' EPUB folder.
QString sampleEpubDir()
{
    return SampleBooks::path(QStringLiteral("epub"));
}

QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&logMutex);
        logLines.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// What the tests need beyond QML: the program's log, and ending a process.
class DocViewTestTools : public QObject
{
    Q_OBJECT
public:
    // Starts keeping the log, from inside a running test: after the test
    // framework's own handler, which then still gets every message.
    Q_INVOKABLE void startRecording()
    {
        static bool installed = false;
        if (!installed) {
            installed = true;
            previousHandler = qInstallMessageHandler(recordMessage);
        }
    }
    Q_INVOKABLE int logCount() const
    {
        QMutexLocker lock(&logMutex);
        return int(logLines.size());
    }
    // Whether any line written since `from` holds the text.
    Q_INVOKABLE bool logHas(const QString &text, int from = 0) const
    {
        QMutexLocker lock(&logMutex);
        for (qsizetype i = from; i < logLines.size(); ++i)
            if (logLines.at(i).contains(text))
                return true;
        return false;
    }
    Q_INVOKABLE bool kill(qint64 pid) const { return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0; }
    // The processor time a process has taken (its own and the kernel's on
    // its behalf), in ms, as the kernel tells it; 0 once it is gone.
    Q_INVOKABLE double processBusyMs(qint64 pid) const { return double(ProcessTree::ownProcessorMs(pid)); }

    // Runs one test function ("Case::test_name") of this program in a process
    // of its own, for what is measured apart from the rest of the run (the
    // time a turn takes, how long the main thread is held): how it ended and
    // what it wrote. The function learns that it runs apart from `apart()`.
    Q_INVOKABLE QVariantMap runApart(const QString &testFunction, int deadlineMs) const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PAPERLOOM_TEST_APART"), testFunction);
        const ChildRun::Result result = ChildRun::runFunction(testFunction, environment, deadlineMs);
        return {{QStringLiteral("finished"), result.finished},
                {QStringLiteral("exitCode"), result.exitCode},
                {QStringLiteral("ms"), result.ms},
                {QStringLiteral("output"), QString::fromUtf8(result.output + result.errors)}};
    }
    // The test function this process runs apart, if it does.
    Q_INVOKABLE QString apart() const { return qEnvironmentVariable("PAPERLOOM_TEST_APART"); }
    // Whether this run is one that CTest runs alone on the machine, for the
    // rows that time what they watch: beside other tests on a busy machine
    // a turn takes as long as the processors it is left.
    Q_INVOKABLE bool runsAlone() const { return qEnvironmentVariableIsSet("PAPERLOOM_TEST_ALONE"); }
    // The same, for one row (`row`, told to the function by apartRow()) with
    // the resident memory of the process and of the web engine's processes
    // below it sampled until it ends (`peakMb`), ended past `ceilingMb`.
    Q_INVOKABLE QVariantMap runApartWatched(const QString &testFunction, const QString &row, int deadlineMs,
                                            int ceilingMb) const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PAPERLOOM_TEST_APART"), testFunction);
        environment.insert(QStringLiteral("PAPERLOOM_TEST_APART_ROW"), row);
        const ChildRun::WatchedResult result =
            ChildRun::runWatched(testFunction, environment, deadlineMs, qint64(ceilingMb) << 20);
        return {{QStringLiteral("finished"), result.finished},
                {QStringLiteral("exitCode"), result.exitCode},
                {QStringLiteral("ms"), result.ms},
                {QStringLiteral("peakMb"), double(result.peakBytes) / (1 << 20)},
                {QStringLiteral("ownPeakMb"), double(result.ownPeakBytes) / (1 << 20)},
                {QStringLiteral("output"), QString::fromUtf8(result.output + result.errors)}};
    }
    Q_INVOKABLE QString apartRow() const { return qEnvironmentVariable("PAPERLOOM_TEST_APART_ROW"); }
    // A variable of the test's environment (which rows a table runs).
    Q_INVOKABLE QString environment(const QString &name) const { return qEnvironmentVariable(name.toLatin1()); }
    // The resident memory of this process alone, in MB.
    Q_INVOKABLE double ownResidentMb() const
    {
        return double(ProcessTree::ownResidentMemory(QCoreApplication::applicationPid())) / (1 << 20);
    }

    // Writes a book whose entries may inflate to far more than the test
    // holds: entry path -> text, bytes, or {head, unit, count, tail} (the
    // unit repeated `count` times between head and tail, deflated as it is
    // made; entries made alike are deflated once). The answer is the book's
    // path.
    Q_INVOKABLE QString writeLargeBook(const QString &name, const QVariantMap &entries)
    {
        QList<RawZip::RawEntry> raw{RawZip::stored("mimetype", "application/epub+zip")};
        QHash<QByteArray, RawZip::RawEntry> made;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const QVariant &value = it.value();
            const QByteArray path = it.key().toUtf8();
            if (value.typeId() == QMetaType::QVariantMap) {
                const QVariantMap parts = value.toMap();
                const QByteArray head = parts.value(QStringLiteral("head")).toString().toUtf8();
                const QByteArray unit = parts.value(QStringLiteral("unit")).toString().toUtf8();
                const QByteArray tail = parts.value(QStringLiteral("tail")).toString().toUtf8();
                const qint64 count = parts.value(QStringLiteral("count")).toLongLong();
                const QByteArray key = QByteArray::number(count) + '\0' + head + '\0' + unit + '\0' + tail;
                auto found = made.find(key);
                if (found == made.end())
                    found = made.insert(key, RawZip::deflated(path, head, count, [&unit](qint64) { return unit; }, tail));
                RawZip::RawEntry entry = *found;
                entry.name = path;
                raw << entry;
            } else {
                raw << RawZip::stored(path, value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                                     : value.toString().toUtf8());
            }
        }
        QFile file(m_books.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(RawZip::zipOf(raw)) <= 0)
            return {};
        return file.fileName();
    }
    // Bytes given as text whose characters are the bytes (each below 256).
    Q_INVOKABLE QByteArray bytesOf(const QString &latin1) const { return latin1.toLatin1(); }
    // Text in an encoding the program's decoder knows ("UTF-16LE", ...),
    // behind its byte order mark when asked.
    Q_INVOKABLE QByteArray encodedText(const QString &text, const QString &encoding, bool withMark) const
    {
        QStringEncoder encoder(encoding.toLatin1().constData(),
                               withMark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        return encoder.encode(text);
    }
    // A PNG of one bit a pixel: a file of kilobytes that declares as many
    // pixels as it likes.
    Q_INVOKABLE QByteArray bilevelPng(int width, int height) const
    {
        return OneBitPng::png(quint32(width), quint32(height));
    }

    // Writes a small book made by a test: entry path -> text (as UTF-8) or
    // bytes. The answer is the book's path, in a folder of this run's own.
    Q_INVOKABLE QString writeBook(const QString &name, const QVariantMap &entries)
    {
        const QString path = m_books.filePath(name);
        Helpers::QZipWriter writer(path);
        writer.addFile(QStringLiteral("mimetype"), "application/epub+zip");
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const QVariant &value = it.value();
            writer.addFile(it.key(), value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                               : value.toString().toUtf8());
        }
        writer.close();
        return path;
    }
    // A picture of one colour, in the format asked for ("PNG", "JPEG", ...).
    Q_INVOKABLE QByteArray picture(int width, int height, const QString &color, const QString &format) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(color));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format.toLatin1().constData());
        return bytes;
    }

    // A picture the engine animates by itself: "GIF", "PNG" or "WEBP" of
    // two frames (AnimatedPicture).
    Q_INVOKABLE QByteArray animatedPicture(const QString &format, int width, int height) const
    {
        return AnimatedPicture::picture(format, width, height);
    }
    // A picture of one colour with grain in it (GrainyPicture): "PJPEG"
    // for a progressive JPEG.
    Q_INVOKABLE QByteArray grainyPicture(int width, int height, const QString &color, const QString &format) const
    {
        return GrainyPicture::picture(width, height, QColor(color), format);
    }

    // A file of the program's resources (a font of the reader's, say), for a
    // book made by a test to carry.
    Q_INVOKABLE QByteArray resource(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A WAV file of silence, 16-bit mono at 8000 Hz.
    Q_INVOKABLE QByteArray silence(int milliseconds) const
    {
        const quint32 samples = quint32(8 * milliseconds);
        const quint32 dataSize = samples * 2;
        QByteArray wave;
        QDataStream out(&wave, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("RIFF", 4);
        out << quint32(36 + dataSize);
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
        out.writeRawData("data", 4);
        out << dataSize;
        wave.append(QByteArray(int(dataSize), '\0'));
        return wave;
    }

    // Files a test makes, in a folder of this run. Contents are given as
    // text whose characters are the bytes (each below 256), so that a test
    // can write any encoding.
    Q_INVOKABLE QString writeFile(const QString &name, const QString &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.toLatin1()) != bytes.size())
            return {};
        return file.fileName();
    }
    // A picture of 8 by 8 pixels.
    Q_INVOKABLE QString writePicture(const QString &name)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image.save(m_dir.filePath(name), "PNG") ? m_dir.filePath(name) : QString();
    }
    // An EPUB of the given entries (path to bytes, as writeFile takes them).
    Q_INVOKABLE QString writeEpub(const QString &name, const QVariantMap &entries)
    {
        const QString path = m_dir.filePath(name);
        Helpers::QZipWriter writer(path);
        writer.addFile(QStringLiteral("mimetype"), "application/epub+zip");
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            writer.addFile(it.key(), it.value().toString().toLatin1());
        writer.close();
        return writer.status() == Helpers::QZipWriter::NoError ? path : QString();
    }

    // A STUN and TURN server's port on the loopback, the same for UDP and
    // TCP: every datagram and connection that reaches it is counted.
    Q_INVOKABLE int listenForWebRtc()
    {
        if (!m_udp) {
            m_udp = new QUdpSocket(this);
            m_tcp = new QTcpServer(this);
            // A port free for both.
            for (int tries = 0; tries < 20; ++tries) {
                if (!m_tcp->listen(QHostAddress::LocalHost, 0))
                    continue;
                if (m_udp->bind(QHostAddress::LocalHost, m_tcp->serverPort()))
                    break;
                m_tcp->close();
            }
            connect(m_udp, &QUdpSocket::readyRead, this, [this] {
                while (m_udp->hasPendingDatagrams()) {
                    m_udp->receiveDatagram();
                    ++m_rtcHits;
                }
            });
            connect(m_tcp, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
                    ++m_rtcHits;
                    socket->deleteLater();
                }
            });
        }
        return m_udp->state() == QAbstractSocket::BoundState ? int(m_udp->localPort()) : 0;
    }
    Q_INVOKABLE int webRtcHits() const { return m_rtcHits; }

    // The longest the program's main thread went without taking an event
    // since the watch started or was last read: a thread of its own posts
    // to it every few milliseconds and notes how late each post is taken,
    // and how long one not yet taken has waited. (A QML timer does not
    // tell: it runs on the animation clock, which a held thread does not
    // see pass.)
    Q_INVOKABLE void watchMainThread(bool on)
    {
        if (on == m_watching.load())
            return;
        if (!on) {
            m_watching = false;
            m_watch.join();
            return;
        }
        m_watching = true;
        m_held = 0;
        m_watch = std::thread([this] {
            using Clock = std::chrono::steady_clock;
            while (m_watching) {
                const qint64 posted = Clock::now().time_since_epoch() / std::chrono::milliseconds(1);
                std::shared_ptr<std::atomic<bool>> taken = std::make_shared<std::atomic<bool>>(false);
                QMetaObject::invokeMethod(this, [taken] { *taken = true; }, Qt::QueuedConnection);
                while (m_watching && !*taken) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    const qint64 waited = Clock::now().time_since_epoch() / std::chrono::milliseconds(1) - posted;
                    qint64 held = m_held;
                    while (waited > held && !m_held.compare_exchange_weak(held, waited)) {
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    Q_INVOKABLE int mainThreadHeldMs() { return int(m_held.exchange(0)); }
    ~DocViewTestTools() override { watchMainThread(false); }

private:
    std::atomic<bool> m_watching{false};
    std::atomic<qint64> m_held{0};
    std::thread m_watch;
    QTemporaryDir m_dir;
    QTemporaryDir m_books;
    QUdpSocket *m_udp = nullptr;
    QTcpServer *m_tcp = nullptr;
    int m_rtcHits = 0;
};

class DocViewSetup : public PaperloomQmlTestSetup
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        PaperloomQmlTestSetup::qmlEngineAvailable(engine);

        engine->rootContext()->setContextProperty(QStringLiteral("sampleEpubDir"), sampleEpubDir());
        engine->rootContext()->setContextProperty(QStringLiteral("testDataDir"),
                                                  QStringLiteral(PAPERLOOM_TEST_DATA_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("testTools"), &m_tools);
        engine->rootContext()->setContextProperty(
            QStringLiteral("layersOut"),
            QVariantMap{{QStringLiteral("policy"), !ReaderLayers::holds(ReaderLayers::BytePolicy)},
                        {QStringLiteral("sandbox"), !ReaderLayers::holds(ReaderLayers::Sandbox)},
                        {QStringLiteral("world"), !ReaderLayers::holds(ReaderLayers::IsolatedWorld)},
                        {QStringLiteral("switches"), !ReaderLayers::holds(ReaderLayers::EngineSwitches)},
                        {QStringLiteral("budget"), !ReaderLayers::holds(ReaderLayers::ServedBudget)},
                        {QStringLiteral("watch"), !ReaderLayers::holds(ReaderLayers::ProcessWatch)},
                        {QStringLiteral("surfaces"), !ReaderLayers::holds(ReaderLayers::SurfaceStyles)},
                        {QStringLiteral("guard"), !ReaderLayers::holds(ReaderLayers::StyleGuard)},
                        {QStringLiteral("motion"), !ReaderLayers::holds(ReaderLayers::EngineMotion)}});
        // As start-up does: the book scheme served by the EPUB store's handler.
        EpubStore::instance()->bookSchemeHandler()->installOn(QWebEngineProfile::defaultProfile());
    }

private:
    DocViewTestTools m_tools;
};

// The same start-up serves the book view loader's run over the real views.
#ifndef PAPERLOOM_DOCVIEW_TEST_NAME
#define PAPERLOOM_DOCVIEW_TEST_NAME "tst_epubdocview"
#endif

int main(int argc, char **argv)
{
    ReaderLayers::takeOutForTests(layersOutOfTheEnvironment());
    BookSchemeHandler::registerScheme();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", readerChromiumFlags());
    letAssistiveTechnologyReadPages();
    FreedMemory::giveLargeBlocksBack();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    DocViewSetup setup;
    return quick_test_main_with_setup(argc, argv, PAPERLOOM_DOCVIEW_TEST_NAME, PAPERLOOM_DOCVIEW_QML_DIR, &setup);
}

#include "tst_epubdocview.moc"
