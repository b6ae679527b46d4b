/*
 * Serves one process-wide object that other code asks for the service addresses, the online state,
 * version texts, app links and database keys. The online state has one of two sources, picked in
 * the constructor: the system's reachability backend, or, without one, the outcome of requests
 * sent through the shared network manager. Both sources end in setOnline, which stores the state
 * and signals a change. Addresses come from the settings store, with the build's macros as
 * fallback. Links enter through openUrl and leave as signals, so the code that acts on a key or
 * token must be connected before the link arrives.
 */
#include "appcapabilities.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qmap.h>
#include <QtCore/qmutex.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qsettings.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qsysinfo.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtQml/qjsengine.h>

#include <openssl/rand.h>

#include <optional>

#ifndef PAPERLOOM_API_URL
// A build may define its own address. The trailing slash matters when a relative reference is
// resolved against it: "books" gives .../api/books with the slash, but replaces "api" without it.
#define PAPERLOOM_API_URL "https://paperloom.app/api/"
#endif
#ifndef PAPERLOOM_WEB_URL
#define PAPERLOOM_WEB_URL "https://paperloom.app"
#endif
#ifndef PAPERLOOM_UPDATES_BUCKET_URL
#define PAPERLOOM_UPDATES_BUCKET_URL "https://paperloom-updates.s3.amazonaws.com/"
#endif

namespace {

// The table is built at the first call and then shared by reference. Its keys are bare two-letter
// codes and the lookup is exact, so a new language needs its code here in the same lower-case form
// that callers pass.
const QMap<QString, QString> &previewSentences()
{
    static const QMap<QString, QString> table = {
        {QStringLiteral("en"), QStringLiteral("Welcome to Paperloom. Learn, work and unwind with your books and articles, all gathered in one calm place.")},
        {QStringLiteral("ko"), QStringLiteral("Paperloom에 오신 것을 환영합니다. 책과 기사를 한곳에 모아 배우고, 일하고, 여유를 즐기세요.")},
        {QStringLiteral("ja"), QStringLiteral("Paperloomへようこそ。本と記事をひとつの場所に集めて、学び、働き、くつろぎましょう。")},
        {QStringLiteral("ar"), QStringLiteral("مرحبًا بك في Paperloom. تعلّم واعمل واسترخِ مع كتبك ومقالاتك، مجتمعة كلها في مكان هادئ واحد.")},
        {QStringLiteral("bg"), QStringLiteral("Добре дошли в Paperloom. Учете, работете и почивайте с вашите книги и статии, събрани на едно спокойно място.")},
        {QStringLiteral("cs"), QStringLiteral("Vítejte v aplikaci Paperloom. Učte se, pracujte a odpočívejte se svými knihami a články na jednom klidném místě.")},
        {QStringLiteral("da"), QStringLiteral("Velkommen til Paperloom. Lær, arbejd og slap af med dine bøger og artikler, samlet på ét roligt sted.")},
        {QStringLiteral("de"), QStringLiteral("Willkommen bei Paperloom. Lernen, arbeiten und entspannen Sie mit Ihren Büchern und Artikeln, alle an einem ruhigen Ort.")},
        {QStringLiteral("el"), QStringLiteral("Καλώς ήρθατε στο Paperloom. Μάθετε, δουλέψτε και χαλαρώστε με τα βιβλία και τα άρθρα σας, όλα σε ένα ήρεμο μέρος.")},
        {QStringLiteral("es"), QStringLiteral("Bienvenido a Paperloom. Aprende, trabaja y descansa con tus libros y artículos, todos reunidos en un lugar tranquilo.")},
        {QStringLiteral("et"), QStringLiteral("Tere tulemast Paperloomi. Õpi, tööta ja puhka oma raamatute ja artiklitega, mis on koondatud ühte rahulikku kohta.")},
        {QStringLiteral("fi"), QStringLiteral("Tervetuloa Paperloomiin. Opi, työskentele ja rentoudu kirjojesi ja artikkeliesi parissa yhdessä rauhallisessa paikassa.")},
        {QStringLiteral("fr"), QStringLiteral("Bienvenue dans Paperloom. Apprenez, travaillez et détendez-vous avec vos livres et articles, réunis en un seul lieu paisible.")},
        {QStringLiteral("hi"), QStringLiteral("Paperloom में आपका स्वागत है। अपनी किताबों और लेखों के साथ एक शांत जगह पर सीखें, काम करें और आराम करें।")},
        {QStringLiteral("hr"), QStringLiteral("Dobro došli u Paperloom. Učite, radite i opustite se uz svoje knjige i članke, okupljene na jednom mirnom mjestu.")},
        {QStringLiteral("hu"), QStringLiteral("Üdvözöljük a Paperloomban. Tanuljon, dolgozzon és pihenjen könyveivel és cikkeivel, egyetlen nyugodt helyen.")},
        {QStringLiteral("id"), QStringLiteral("Selamat datang di Paperloom. Belajar, bekerja, dan bersantai dengan buku dan artikel Anda, semuanya di satu tempat yang tenang.")},
        {QStringLiteral("it"), QStringLiteral("Benvenuto in Paperloom. Impara, lavora e rilassati con i tuoi libri e articoli, tutti riuniti in un unico luogo tranquillo.")},
        {QStringLiteral("lt"), QStringLiteral("Sveiki atvykę į Paperloom. Mokykitės, dirbkite ir ilsėkitės su savo knygomis ir straipsniais vienoje ramioje vietoje.")},
        {QStringLiteral("lv"), QStringLiteral("Laipni lūdzam Paperloom. Mācieties, strādājiet un atpūtieties ar savām grāmatām un rakstiem vienā mierīgā vietā.")},
        {QStringLiteral("nl"), QStringLiteral("Welkom bij Paperloom. Leer, werk en ontspan met je boeken en artikelen, allemaal verzameld op één rustige plek.")},
        {QStringLiteral("pl"), QStringLiteral("Witamy w Paperloom. Ucz się, pracuj i odpoczywaj ze swoimi książkami i artykułami, zebranymi w jednym spokojnym miejscu.")},
        {QStringLiteral("pt"), QStringLiteral("Bem-vindo ao Paperloom. Aprenda, trabalhe e relaxe com os seus livros e artigos, todos reunidos num lugar tranquilo.")},
        {QStringLiteral("ro"), QStringLiteral("Bun venit în Paperloom. Învață, lucrează și relaxează-te cu cărțile și articolele tale, adunate într-un singur loc liniștit.")},
        {QStringLiteral("ru"), QStringLiteral("Добро пожаловать в Paperloom. Учитесь, работайте и отдыхайте с вашими книгами и статьями, собранными в одном спокойном месте.")},
        {QStringLiteral("sk"), QStringLiteral("Vitajte v aplikácii Paperloom. Učte sa, pracujte a oddychujte so svojimi knihami a článkami na jednom pokojnom mieste.")},
        {QStringLiteral("sl"), QStringLiteral("Dobrodošli v Paperloom. Učite se, delajte in se sprostite ob svojih knjigah in člankih, zbranih na enem mirnem mestu.")},
        {QStringLiteral("sv"), QStringLiteral("Välkommen till Paperloom. Lär dig, arbeta och koppla av med dina böcker och artiklar, samlade på en lugn plats.")},
        {QStringLiteral("tr"), QStringLiteral("Paperloom'a hoş geldiniz. Kitaplarınız ve makalelerinizle tek bir sakin yerde öğrenin, çalışın ve dinlenin.")},
        {QStringLiteral("uk"), QStringLiteral("Ласкаво просимо до Paperloom. Навчайтеся, працюйте й відпочивайте зі своїми книгами та статтями, зібраними в одному спокійному місці.")},
        {QStringLiteral("vi"), QStringLiteral("Chào mừng bạn đến với Paperloom. Học tập, làm việc và thư giãn với sách và bài viết của bạn, tất cả ở một nơi yên tĩnh.")},
        {QStringLiteral("ca"), QStringLiteral("Benvingut a Paperloom. Aprèn, treballa i descansa amb els teus llibres i articles, tots reunits en un lloc tranquil.")},
        {QStringLiteral("cy"), QStringLiteral("Croeso i Paperloom. Dysgwch, gweithiwch ac ymlaciwch gyda'ch llyfrau a'ch erthyglau, i gyd mewn un lle tawel.")},
        {QStringLiteral("eu"), QStringLiteral("Ongi etorri Paperloom-era. Ikasi, lan egin eta atseden hartu zure liburu eta artikuluekin, leku lasai bakar batean bilduta.")},
        {QStringLiteral("fa"), QStringLiteral("به Paperloom خوش آمدید. با کتاب‌ها و مقاله‌هایتان در یک جای آرام بیاموزید، کار کنید و بیاسایید.")},
        {QStringLiteral("is"), QStringLiteral("Velkomin í Paperloom. Lærðu, vinndu og slakaðu á með bókunum þínum og greinum, öllum á einum rólegum stað.")},
        {QStringLiteral("ka"), QStringLiteral("კეთილი იყოს თქვენი მობრძანება Paperloom-ში. ისწავლეთ, იმუშავეთ და დაისვენეთ თქვენს წიგნებთან და სტატიებთან ერთ მშვიდ ადგილას.")},
        {QStringLiteral("kk"), QStringLiteral("Paperloom-ға қош келдіңіз. Кітаптарыңыз бен мақалаларыңызбен бір тыныш жерде оқып, жұмыс істеп, демалыңыз.")},
        {QStringLiteral("ku"), QStringLiteral("Bi xêr hatî Paperloom. Bi pirtûk û gotarên xwe re li cihekî aram hîn bibe, bixebite û bêhna xwe vede.")},
        {QStringLiteral("lb"), QStringLiteral("Wëllkomm bei Paperloom. Léiert, schafft a relaxt mat Äre Bicher an Artikelen, all op enger rueger Plaz.")},
        {QStringLiteral("ml"), QStringLiteral("Paperloom-ലേക്ക് സ്വാഗതം. നിങ്ങളുടെ പുസ്തകങ്ങളും ലേഖനങ്ങളും ഒരു ശാന്തമായ ഇടത്തിൽ ചേർത്ത് പഠിക്കുക, ജോലി ചെയ്യുക, വിശ്രമിക്കുക.")},
        {QStringLiteral("ne"), QStringLiteral("Paperloom मा स्वागत छ। आफ्ना पुस्तक र लेखहरूसँग एउटै शान्त ठाउँमा सिक्नुहोस्, काम गर्नुहोस् र आराम गर्नुहोस्।")},
        {QStringLiteral("no"), QStringLiteral("Velkommen til Paperloom. Lær, arbeid og slapp av med bøkene og artiklene dine, samlet på ett rolig sted.")},
        {QStringLiteral("sq"), QStringLiteral("Mirë se vini në Paperloom. Mësoni, punoni dhe çlodhuni me librat dhe artikujt tuaj, të gjithë në një vend të qetë.")},
        {QStringLiteral("sr"), QStringLiteral("Добро дошли у Paperloom. Учите, радите и опустите се уз своје књиге и чланке, окупљене на једном мирном месту.")},
        {QStringLiteral("sw"), QStringLiteral("Karibu Paperloom. Jifunze, fanya kazi na pumzika na vitabu na makala zako, vyote mahali pamoja patulivu.")},
        {QStringLiteral("te"), QStringLiteral("Paperloom కు స్వాగతం. మీ పుస్తకాలు మరియు వ్యాసాలతో ఒకే ప్రశాంతమైన చోట నేర్చుకోండి, పని చేయండి, విశ్రాంతి తీసుకోండి.")},
        {QStringLiteral("ur"), QStringLiteral("Paperloom میں خوش آمدید۔ اپنی کتابوں اور مضامین کے ساتھ ایک پرسکون جگہ پر سیکھیں، کام کریں اور آرام کریں۔")},
        {QStringLiteral("zh"), QStringLiteral("欢迎使用 Paperloom。在一个安静的地方，与您的书籍和文章一起学习、工作和放松。")},
    };
    return table;
}

const QRegularExpression &canaryKeyPattern()
{
    // Letters, digits, "_" and "-" can stand in a URL path without escaping. The length bounds are
    // inclusive: a key of 15 characters fails, one of 16 passes. Being static, the pattern is
    // compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{16,128}$"));
    return pattern;
}

} // namespace

AppCapabilities::AppCapabilities(QObject *parent)
    : QObject(parent)
    , m_networkAccessManager(new QNetworkAccessManager(this))
{
    // A manager sets no transfer time-out by default, so a request to a silent server could stay
    // pending without end. The fallback below also needs requests to finish, since it learns of
    // the network only from finished ones.
    m_networkAccessManager->setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);

    // The backend has to be loaded before QNetworkInformation::instance() is used, which returns
    // null until then.
    if (!QNetworkInformation::loadDefaultBackend()) {
        // Nothing on the system tells whether the network is there (no
        // network manager): the program's own requests to the service tell
        // it instead. It counts as online until one fails for want of a
        // network, and as online again once the service answers one.
        qWarning() << "QNetworkInformation is not supported on this platform or backend.";
        // Assigned directly rather than through setOnline: nobody can be connected to the signal
        // while the constructor runs.
        m_isOnline = true;
        // Connected only on this path. With a backend present, request outcomes leave the state
        // alone, so the two sources cannot contradict each other. The signal covers replies of
        // this manager only; a client that uses a manager of its own does not affect the state.
        connect(m_networkAccessManager, &QNetworkAccessManager::finished, this, &AppCapabilities::onRequestFinished);
        return;
    }
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, &AppCapabilities::onReachabilityChanged);
        // The signal reports changes only, so the present state has to be read once here;
        // otherwise a machine that is already online would count as offline until its next change.
        m_isOnline = info->reachability() == QNetworkInformation::Reachability::Online;
    }
}

// The object is created at the first call, which must come after the QCoreApplication is
// constructed: the application becomes its parent and deletes it at shutdown. The returned pointer
// is valid only as long as the application object lives.
AppCapabilities *AppCapabilities::instance()
{
    static AppCapabilities *const object = new AppCapabilities(QCoreApplication::instance());
    return object;
}

// The QML engine calls this to get the singleton, so QML and C++ share the same object and the
// same online state.
AppCapabilities *AppCapabilities::create(QQmlEngine *, QJSEngine *)
{
    AppCapabilities *object = instance();
    // Without this the engine could take ownership of the singleton and delete it together with
    // itself, while C++ code still holds the pointer from instance().
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

void AppCapabilities::onReachabilityChanged(QNetworkInformation::Reachability reachability)
{
    // Only full internet access counts as online. Local, Site, Disconnected and Unknown all give
    // false.
    setOnline(reachability == QNetworkInformation::Reachability::Online);
}

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // QUrl::port returns the given default when the address names no port, which makes an implicit
    // 443 equal to a written one. Any scheme other than https is taken as port 80;
    // networkReachedBy has already limited the reply's scheme to http and https.
    const auto defaultPort = [](const QUrl &url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// What a finished request to the service tells of the network: reached (the
// service answered, whatever it said), not reached (no connection could be
// made, it was lost before an answer, or no answer came within the
// request's time-out), or nothing (a request cancelled here, a failed TLS
// handshake).
// Requests elsewhere (covers on other hosts, the speech service, the update
// feed) tell nothing: a host of theirs that is down is not the network.
std::optional<bool> networkReachedBy(const QNetworkReply *reply, const QUrl &service)
{
    // The tests below run from the strongest evidence to the weakest, and their order matters:
    // origin, then HTTP status, then the client's mark, then the error code.
    const QString scheme = reply->url().scheme();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !sameOrigin(reply->url(), service))
        return std::nullopt;
    // A reply without a status has an invalid attribute, which converts to 0. Any real status
    // proves contact, even 404 or 500, and so does a 200 whose body was cut off later; this is why
    // the status is looked at before the error.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0)
        return true;
    // A service that takes the connection and answers nothing is as out of
    // reach as one that refuses it.
    if (reply->property(AppCapabilities::unansweredProperty).toBool())
        return false;
    // An aborted reply carries OperationCanceledError, which falls to the default branch. A
    // client's give-up therefore has to be recognised by its property before this switch, or it
    // would tell nothing.
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return false;
    // An error that does not clearly speak of the connection leaves the present state as it is. A
    // code added to the list above makes the whole program go offline when a single request to the
    // service ends with it.
    default:
        return std::nullopt;
    }
}

} // namespace

void AppCapabilities::onRequestFinished(QNetworkReply *reply)
{
    // The condition tests whether the optional holds a value, not the value itself. A held false
    // enters the branch and sets the state to offline; only nullopt skips it. The service address
    // is read anew for each finished reply, so the comparison follows the current setting.
    if (const std::optional<bool> reached = networkReachedBy(reply, apiUrl()))
        setOnline(*reached);
}

void AppCapabilities::setOnline(bool online)
{
    // Many requests may fail in a row; only the first changes the state, so listeners get one
    // signal per transition and not one per request.
    if (m_isOnline == online)
        return;
    // Stored before the signal, so that a handler calling isOnline() already sees the new state.
    m_isOnline = online;
    emit isOnlineChanged();
}

QNetworkAccessManager *AppCapabilities::networkAccessManager() const
{
    return m_networkAccessManager;
}

namespace {

// An address the platform settings store may replace (so a test profile can
// point the program at a local service); the build's default otherwise.
QString configuredAddress(const char *key, const char *fallback)
{
    // A default-constructed QSettings finds its store by the organisation and application names,
    // so these must be set before an address is first asked for.
    const QSettings settings;
    // A missing entry, an empty one and one of blanks alone all come out empty after trimming and
    // select the build's default.
    const QString configured = settings.value(QLatin1String(key)).toString().trimmed();
    return configured.isEmpty() ? QString::fromUtf8(fallback) : configured;
}

} // namespace

QUrl AppCapabilities::apiUrl() const
{
    // A C++ call reads the store each time. The QML property is declared CONSTANT, so a binding is
    // not told when the setting changes while the program runs.
    return QUrl(configuredAddress("service/apiUrl", PAPERLOOM_API_URL), QUrl::TolerantMode);
}

QUrl AppCapabilities::updateCheckApiUrl() const
{
    // Update checks follow the service address, so overriding "service/apiUrl" redirects them as
    // well.
    return apiUrl();
}

QUrl AppCapabilities::webUrl() const
{
    QString url = configuredAddress("service/webUrl", PAPERLOOM_WEB_URL);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return QUrl(url, QUrl::TolerantMode);
}

QUrl AppCapabilities::updatesBucketUrl() const
{
    // Unlike webUrl, this keeps the address as configured, including a trailing slash. An override
    // should end in "/" like the default if names are to be resolved below it.
    return QUrl(configuredAddress("updates/feedUrl", PAPERLOOM_UPDATES_BUCKET_URL), QUrl::TolerantMode);
}

QStringList AppCapabilities::supportedDocumentMimeTypes() const
{
    // Built once; returning it copies only a reference to the shared list data.
    static const QStringList types = {
        QStringLiteral("application/pdf"),
        QStringLiteral("application/epub+zip"),
        QStringLiteral("application/vnd.comicbook+zip"),
        QStringLiteral("application/vnd.comicbook-rar"),
    };
    return types;
}

bool AppCapabilities::isOnline() const
{
    return m_isOnline;
}

QString AppCapabilities::versionDescription() const
{
    return m_versionDescription;
}

QString AppCapabilities::displayName()
{
    // Read from the running application, so it follows whatever name the start-up sets, whereas
    // productName is fixed at compile time.
    return QCoreApplication::applicationName();
}

QString AppCapabilities::productName()
{
    // The macro must expand to a plain string literal, because QStringLiteral works only on
    // literals. It has no default in this source, so the build has to define it.
    return QStringLiteral(PAPERLOOM_PRODUCT_NAME);
}

QString AppCapabilities::buildVersion()
{
    return QStringLiteral(PAPERLOOM_BUILD_VERSION);
}

QString AppCapabilities::aboutLine() const
{
    // A description of blanks alone counts as unset, so the line does not end in a bare space.
    // Trimming serves the test only: a description "3.1 (42)" is appended exactly as it was set.
    const QString version = m_versionDescription.trimmed().isEmpty() ? buildVersion() : m_versionDescription;
    return productName() + QLatin1Char(' ') + version;
}

void AppCapabilities::setVersionDescription(const QString &description)
{
    // No signal follows and the QML property is CONSTANT, so a value set after QML has read the
    // property would not show there.
    m_versionDescription = description;
}

// The host part decides the kind of link. Host "updates" with path "/canary/<key>" yields a canary
// key; a link with any other host, or none, is taken as a sign-in link whose path is the token.
void AppCapabilities::openUrl(const QUrl &url)
{
    if (url.host(QUrl::FullyDecoded) != QLatin1String("updates")) {
        setTemporaryLoginTokenFromUrl(url);
        return;
    }
    // Empty parts are skipped, so "/canary/<key>/" splits into the same two pieces as
    // "/canary/<key>". The size is tested first in the condition below, which keeps at(0) and
    // at(1) within the list.
    const QStringList pieces = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() == 2 && pieces.at(0) == QLatin1String("canary") && isCanaryUpdatesKey(pieces.at(1))) {
        emit canaryUpdatesKeyReceived(pieces.at(1));
        return;
    }
    // An unknown updates link ends here and is not tried as a token. The warning leaves out the
    // link's text, so a mistyped key does not reach the log.
    qWarning() << "Not an updates link the app knows";
}

void AppCapabilities::setTemporaryLoginTokenFromUrl(const QUrl &url)
{
    // The path of a link with a host starts with "/", which is not part of the token. Only this
    // first slash goes: "/abc/def" gives "abc/def".
    QString token = url.path(QUrl::FullyDecoded);
    if (token.startsWith(QLatin1Char('/')))
        token.remove(0, 1);
    if (token.isEmpty()) {
        qWarning() << "token url is empty";
        return;
    }
    emit temporaryTokenReceived(token); // never logged: it signs the user in
}

bool AppCapabilities::isCanaryUpdatesKey(const QString &key)
{
    return canaryKeyPattern().match(key).hasMatch();
}

QString AppCapabilities::previewTextForLang(QString languageCode)
{
    // The parameter is a copy, so replacing a blank code with English does not touch the caller's
    // string.
    if (languageCode.trimmed().isEmpty())
        languageCode = QStringLiteral("en");
    const auto &table = previewSentences();
    const auto it = table.constFind(languageCode);
    // The code is matched as it stands, so "EN" or "en-US" finds no entry and gets the digits,
    // which are not tied to one language's words.
    return it != table.cend() ? *it : QStringLiteral("1, 2, 3, 4, 5, 6, 7, 8, 9, 10");
}

QString AppCapabilities::uniqueIdForTtsVoicePreview(const QString &voice, const QString &languageCode,
                                                    const QString &providerName)
{
    // The three-argument arg() fills all places in one pass. Chained calls would scan text already
    // inserted, so a voice name containing "%2" would be altered. Voice "v", language "en" and
    // provider "p" give "v:en:p"; changing the order changes every id.
    return QStringLiteral("%1:%2:%3").arg(voice, languageCode, providerName);
}

QString AppCapabilities::storeDbPath() const
{
    // The folder depends on the application and organisation names, so both must be set before the
    // first call. With the slash already there, a caller appends just the file name.
    return QStringLiteral("%1/").arg(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString AppCapabilities::deviceId() const
{
    const QString id = QString::fromUtf8(QSysInfo::machineUniqueId());
    // An empty id would be identical on every machine that lacks one, so it is not handed out;
    // qFatal ends the process instead.
    if (id.isEmpty())
        qFatal("cannot determine the machine id");
    return id;
}

QByteArray AppCapabilities::generateRandomKey(int count)
{
    // The bytes start uninitialised because RAND_bytes overwrites all of them. A count of zero or
    // less gives an empty array and skips the generator.
    QByteArray key(qMax(count, 0), Qt::Uninitialized);
    // RAND_bytes returns 1 only on success. Any other result must not reach the return below, as
    // the buffer could then hold leftover memory instead of random bytes.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), count) != 1)
        qFatal("Failed to generate random key");
    return key;
}

QByteArray AppCapabilities::decryptionKey() const
{
    // An empty result is passed through unchanged; the caller has to test for it before using the
    // key.
    return win32GetDecryptionKey();
}

QByteArray AppCapabilities::decryptionKey_1_2_1() const
{
    return win32GetDecryptionKey_1_2_1();
}

QByteArray AppCapabilities::createAndReturnNewKey() const
{
    // This replaces the stored secret. Where a backup still depends on the old one,
    // keepKeyForBackup must have returned true before this call.
    return win32CreateNewKey();
}

bool AppCapabilities::keepKeyForBackup(const QString &backupFileName) const
{
    return win32KeepSecretForBackup(backupFileName);
}

QByteArray AppCapabilities::decryptionKeyForBackup(const QString &backupFileName) const
{
    // The name is the only link between a backup and its secret, so it must be the same string
    // that was given to keepKeyForBackup.
    return win32GetBackupDecryptionKey(backupFileName);
}

void AppCapabilities::triggerReloadQml()
{
    // Nothing is reloaded here; the work is left to whatever is connected to the signal.
    emit reloadQml();
}
