// What the read-aloud controls' QML tests need beside the shared host
// (module ReadAloudTest): the media store's sound goes to recording outputs
// (no sound device), recorded previews played by URL go to a backend that
// records the address and plays only when told, and chapters' texts can be
// made for the read-aloud controller.
#include "AppStorage/pdf/pdfstore.h"
#include "mediaplayerbackend.h"
#include "paragraphdata.h"
#include "pcmaudiooutput.h"
#include "recordingaudiooutput.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

namespace {

// Records the source it is given; reports playing only when the test says so.
class UrlBackend : public MediaPlayerBackend
{
    Q_OBJECT

public:
    void setSource(const QUrl &url) override { source = url; }
    void setSourceDevice(QIODevice *, const QUrl &hint) override { source = hint; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void stop() override
    {
        playing = false;
        if (m_state != QMediaPlayer::StoppedState) {
            m_state = QMediaPlayer::StoppedState;
            emit playbackStateChanged(m_state);
        }
    }
    void setPosition(qint64 ms) override { m_position = ms; }
    qint64 position() const override { return m_position; }
    QMediaPlayer::PlaybackState playbackState() const override { return m_state; }
    QMediaPlayer::MediaStatus mediaStatus() const override { return QMediaPlayer::LoadedMedia; }
    void setPlaybackRate(qreal r) override { m_rate = r; }
    qreal playbackRate() const override { return m_rate; }

    void startSounding()
    {
        m_state = QMediaPlayer::PlayingState;
        emit playbackStateChanged(m_state);
        m_position = 40;
        emit positionChanged(m_position);
    }

    QUrl source;
    bool playing = false;

private:
    QMediaPlayer::PlaybackState m_state = QMediaPlayer::StoppedState;
    qint64 m_position = 0;
    qreal m_rate = 1.0;
};

} // namespace

class ReadAloudAudio : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int outputsOpened READ outputsOpened NOTIFY changed)
    Q_PROPERTY(QStringList urlSources READ urlSources NOTIFY changed)

public:
    static ReadAloudAudio *instance()
    {
        static ReadAloudAudio *audio = new ReadAloudAudio;
        return audio;
    }

    int outputsOpened() const { return m_recorder.outputsOpened(); }
    QStringList urlSources() const
    {
        QStringList out;
        for (const QPointer<UrlBackend> &b : m_urlBackends)
            out.append(b ? b->source.toString() : QString());
        return out;
    }

    // The sample rates of the outputs opened so far, oldest first.
    Q_INVOKABLE QList<int> sampleRates() const
    {
        QList<int> out;
        for (const AudioRecorder::Recording &r : m_recorder.recordings())
            out.append(r.sampleRate);
        return out;
    }
    Q_INVOKABLE int bytesWritten() const { return int(m_recorder.allBytes().size()); }
    Q_INVOKABLE void tick(int ms) { m_recorder.tick(ms); }
    Q_INVOKABLE void playAll() { m_recorder.playAll(); }
    // The last player of a URL starts sounding (its first position above 0).
    Q_INVOKABLE bool startLastUrl()
    {
        for (auto it = m_urlBackends.crbegin(); it != m_urlBackends.crend(); ++it) {
            if (*it) {
                (*it)->startSounding();
                return true;
            }
        }
        return false;
    }
    Q_INVOKABLE QVariant paragraphData(const QString &text, const QList<int> &sentenceOffsets) const
    {
        return QVariant::fromValue(ParagraphData(text, sentenceOffsets));
    }
    Q_INVOKABLE void notify() { emit changed(); }

    // A path of `name` inside a folder of this run, removed at its end.
    Q_INVOKABLE QString tempPath(const QString &name) const { return m_temp.filePath(name); }

    // Writes a PDF of A4 pages, each holding the lines of one entry of
    // `pages` (a list of lists of strings) from its top, and answers its URL.
    Q_INVOKABLE QUrl writePdf(const QString &name, const QVariantList &pages) const
    {
        const QString path = m_temp.filePath(name);
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPixelSize(14);
        painter.setFont(font);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            const QStringList lines = pages.at(i).toStringList();
            for (qsizetype l = 0; l < lines.size(); ++l)
                painter.drawText(QPointF(40, 60 + 22 * l), lines.at(l));
        }
        painter.end();
        return QUrl::fromLocalFile(path);
    }

    // The PDF thread of the store that QML sees (`store`, the singleton),
    // as start-up starts it; stopped when the run ends.
    Q_INVOKABLE void startPdfStore(QObject *store)
    {
        auto *pdfStore = qobject_cast<PdfStore *>(store);
        if (m_pdfStarted || !pdfStore)
            return;
        m_pdfStarted = true;
        s_startedStore = pdfStore;
        pdfStore->init();
        qAddPostRoutine([] {
            if (s_startedStore)
                s_startedStore->shutdown();
        });
    }

    void install()
    {
        PcmAudioOutputs::setFactory([this] {
            auto out = std::make_unique<RecordingAudioOutput>(&m_recorder);
            QMetaObject::invokeMethod(this, &ReadAloudAudio::changed, Qt::QueuedConnection);
            return std::unique_ptr<PcmAudioOutput>(std::move(out));
        });
        MediaPlayerBackends::setFactory([this](MediaPlayerBackend::Kind kind) -> MediaPlayerBackend * {
            if (kind == MediaPlayerBackend::Stream)
                return nullptr;
            auto *b = new UrlBackend;
            m_urlBackends.append(b);
            connect(b, &QObject::destroyed, this, &ReadAloudAudio::changed, Qt::QueuedConnection);
            QMetaObject::invokeMethod(this, &ReadAloudAudio::changed, Qt::QueuedConnection);
            return b;
        });
    }

signals:
    void changed();

private:
    AudioRecorder m_recorder;
    QList<QPointer<UrlBackend>> m_urlBackends;
    QTemporaryDir m_temp;
    bool m_pdfStarted = false;
    static inline QPointer<PdfStore> s_startedStore;
};

// A file server on loopback that sends the start of every file and then holds
// the connection: a download of it stays in progress until it is cancelled.
class StallingFileServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(int requestCount READ requestCount NOTIFY requestCountChanged)
    Q_PROPERTY(int fileSize MEMBER m_fileSize NOTIFY requestCountChanged)
    Q_PROPERTY(int sentBytes MEMBER m_sentBytes NOTIFY requestCountChanged)

public:
    explicit StallingFileServer(QObject *parent = nullptr)
        : QObject(parent)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_requests[socket].append(socket->readAll());
                    if (!m_requests[socket].contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    ++m_requestCount;
                    emit requestCountChanged();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(m_fileSize) + "\r\n\r\n");
                    socket->write(QByteArray(qMin(m_sentBytes, m_fileSize), 'x'));
                    socket->flush();
                });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int requestCount() const { return m_requestCount; }

signals:
    void requestCountChanged();

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_requests;
    int m_requestCount = 0;
    int m_fileSize = 1000;
    int m_sentBytes = 456;
};

static void registerReadAloudTestTypes()
{
    qmlRegisterSingletonType<ReadAloudAudio>("ReadAloudTest", 1, 0, "ReadAloudAudio",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                 ReadAloudAudio *audio = ReadAloudAudio::instance();
                                                 QQmlEngine::setObjectOwnership(audio, QQmlEngine::CppOwnership);
                                                 return audio;
                                             });
    qmlRegisterType<StallingFileServer>("ReadAloudTest", 1, 0, "StallingFileServer");
    ReadAloudAudio::instance()->install();
}
Q_COREAPP_STARTUP_FUNCTION(registerReadAloudTestTypes)

#include "readaloudtestsupport.moc"
