/*
 * Turns a real press or key in the watched view into a short-lived permit, and spends that permit
 * to send one address to the desktop. An event filter on the view's window records the action's
 * time, serial and place; a link request then has a script in the page compare the link with that
 * place before the permit is taken. Addresses that pass either open at once, when a session
 * allowance covers them, or wait as the single pending question until it is answered. A request
 * that gets as far as the script reports its outcome through `pressedLinkChecked`, not through the
 * return value.
 */
#include "useractiongate.h"

#include "epubcontroller.h"
#include "epubscriptrunner.h"
#include "linkdescription.h"

#include <QtCore/QSet>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtQuick/QQuickWindow>

#include <utility>

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// What an allowance is kept under: the book, and the web address's scheme,
// host (its ASCII form) and port as it is reached, so that an allowed https
// host lets no http address of it out, nor another port, nor another book's
// link. Empty where nothing can be allowed.
QString sessionKey(int book, const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (book < 0 || !isWebScheme(scheme) || host.isEmpty())
        return {};
    // An address without a port gets its scheme's default, so for book 3 an https address with no
    // port and the same one with :443 share a key, while :8443 makes another.
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return QString::number(book) + QLatin1Char(' ') + scheme + QLatin1String("://") + host + QLatin1Char(' ')
           + QString::number(port);
}

// What the reader allowed for this session, kept in memory only.
QSet<QString> &sessionAllowances()
{
    // One set for the whole process: every gate shares it, and allowances outlast the gate that
    // added them.
    static QSet<QString> allowed;
    return allowed;
}

} // namespace

UserActionGate::UserActionGate(QObject *parent)
    : QObject(parent)
{
}

UserActionGate::~UserActionGate()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void UserActionGate::setView(QQuickItem *view)
{
    if (m_view.data() == view)
        return;
    if (m_view)
        disconnect(m_windowConnection);
    m_view = view;
    // The view may not be in a window yet, or may move to another; the connection below brings the
    // filter along whenever that happens.
    watchWindow(view ? view->window() : nullptr);
    if (view)
        m_windowConnection = connect(view, &QQuickItem::windowChanged, this, &UserActionGate::watchWindow);
    emit viewChanged();
}

void UserActionGate::setBook(int book)
{
    if (m_book == book)
        return;
    m_book = book;
    emit bookChanged();
}

void UserActionGate::setWindowMs(int ms)
{
    if (m_windowMs == ms)
        return;
    m_windowMs = ms;
    emit windowMsChanged();
}

void UserActionGate::watchWindow(QQuickWindow *window)
{
    if (m_window.data() == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // The window sees every input event before any item does, the web
    // view's own input item included.
    if (window)
        window->installEventFilter(this);
    // An action seen in the former window must not let out an address asked for in the new one.
    m_lastAction.invalidate();
}

bool UserActionGate::isOverView(const QPointF &scenePosition) const
{
    if (!m_view || !m_view->isVisible() || !m_view->isEnabled())
        return false;
    return m_view->contains(m_view->mapFromScene(scenePosition));
}

bool UserActionGate::hasFocusInView() const
{
    if (!m_view || !m_window)
        return false;
    // The focus usually sits on an item inside the view, not on the view itself, so the parents
    // are climbed until the view or the root is reached.
    for (QQuickItem *item = m_window->activeFocusItem(); item; item = item->parentItem())
        if (item == m_view.data())
            return true;
    return false;
}

bool UserActionGate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.data()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Only events from the window system are spontaneous; those sent or posted by code are
            // not, and leave no action behind.
            if (mouse->spontaneous() && isOverView(mouse->scenePosition())) {
                m_lastAction.start();
                ++m_actionSerial;
                m_pressAt = m_view->mapFromScene(mouse->scenePosition());
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            // The click a page reports comes with the release: a long press
            // stays fresh until then, and stays tied to where it was made.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Only a press not yet spent is renewed: once taken, the timer is invalid and the
            // release cannot revive it. The serial stays the same, so a link check begun between
            // press and release still matches.
            if (mouse->spontaneous() && m_pressAt && m_lastAction.isValid() && isOverView(mouse->scenePosition()))
                m_lastAction.start();
            break;
        }
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool activates = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                   || key->key() == Qt::Key_Space;
            // Holding a key down counts as one action, since its repeats are skipped.
            if (key->spontaneous() && activates && !key->isAutoRepeat() && hasFocusInView()) {
                m_lastAction.start();
                ++m_actionSerial;
                // With no place kept, the script is given a null point and looks at the focused
                // link instead of an earlier press.
                m_pressAt.reset();
            }
            break;
        }
        default:
            break;
        }
    }
    // The base filter returns false, so the events are only observed and still reach the items.
    return QObject::eventFilter(watched, event);
}

bool UserActionGate::actionFresh() const
{
    // The validity test comes first because an invalid timer has no meaningful elapsed time. With
    // the default window, 2000 ms still passes and 2001 does not.
    return m_lastAction.isValid() && m_lastAction.elapsed() <= m_windowMs;
}

bool UserActionGate::takeUserAction()
{
    if (!actionFresh())
        return false;
    m_lastAction.invalidate();
    return true;
}

// True means only that the check has begun. The early refusals return false and emit no signal, so
// a caller has to handle both ways of hearing no.
bool UserActionGate::openPressedLink(const QString &address, const QString &linkUrl)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool outward = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                         || scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
    if (!url.isValid() || !outward) {
        qWarning() << "Not handing to the system an address that is not http, https, mailto or tel:" << scheme;
        return false;
    }
    // Freshness is only looked at here; the action is spent in the callback, once the page has
    // confirmed the link.
    if (!actionFresh() || !m_view) {
        qWarning() << "The page asked to open an address with no click or key in the view; refused";
        return false;
    }
    // The reader page, in its own world, finds what is at the press (in the
    // page's pixels) or has the focus: the link asked for, plainly shown.
    QVariant point;
    if (m_pressAt) {
        const qreal zoom = m_view->property("zoomFactor").toReal();
        // A press at 300, 150 in a view zoomed to 1.5 is 200, 100 in the page. A missing or zero
        // factor counts as 1, which avoids dividing by zero.
        const qreal scale = zoom > 0 ? zoom : 1.0;
        point = QVariantMap{{QStringLiteral("x"), m_pressAt->x() / scale}, {QStringLiteral("y"), m_pressAt->y() / scale}};
    }
    const QString script = EpubController::buildScriptCall(QStringLiteral("pressedLinkIs"), {point, linkUrl});
    QPointer<UserActionGate> self(this);
    const quint64 serial = m_actionSerial;
    WebViewScriptRunner().run(m_view, script, [self, serial, url, address](const QVariant &answer) {
        if (!self)
            return;
        // The answer must be a real boolean: a null result, or a string that would convert to
        // true, is a no.
        const bool pressed = answer.metaType().id() == QMetaType::Bool && answer.toBool();
        if (!pressed) {
            qWarning() << "The page asked to open an address that is not the plainly shown link pressed; refused";
            // The action is left unspent, so the link really pressed can still use it.
            emit self->pressedLinkChecked(address, false);
        } else if (self->m_actionSerial != serial || !self->takeUserAction()) {
            qWarning() << "The click on the link has let an address out already, or is too old; refused";
            emit self->pressedLinkChecked(address, false);
        } else {
            // A newer press while the script ran changes the serial, and the test above then stops
            // before `takeUserAction`, leaving that newer action untouched.
            self->askOrOpen(url, address);
        }
    });
    return true;
}

void UserActionGate::askOrOpen(const QUrl &url, const QString &address)
{
    // Mail and phone addresses have no session key, so they always go on to the question.
    if (allowedForSession(m_book, url)) {
        emit pressedLinkChecked(address, QDesktopServices::openUrl(url));
        return;
    }
    // The question on show names one address: Open opens that one, never
    // one asked for while it was up.
    if (consentPending()) {
        qWarning() << "An address is already waiting for the reader's answer; refused";
        emit pressedLinkChecked(address, false);
        return;
    }
    // A valid URL here is what `consentPending` tests, so both fields are set before any signal
    // lets a handler look.
    m_awaitingConsent = url;
    m_awaitingAddress = address;
    emit consentPendingChanged();
    QVariantMap link = LinkDescription::describe(url);
    if (m_book < 0)
        link.insert(QStringLiteral("canAllowHost"), false);
    emit consentRequested(link);
}

bool UserActionGate::openConsented(bool allowHostForSession)
{
    if (!consentPending())
        return false;
    // Both fields are emptied before the signals go out, so a handler that answers again finds
    // nothing waiting and the address cannot open twice.
    const QUrl url = std::exchange(m_awaitingConsent, QUrl());
    const QString address = std::exchange(m_awaitingAddress, QString());
    emit consentPendingChanged();
    // The question is shown even for an address that may not open, so agreement alone is not
    // enough; a missing "opens" entry also reads as false.
    if (!LinkDescription::describe(url).value(QStringLiteral("opens")).toBool()) {
        qWarning() << "The address asks the mail program to attach a file; refused";
        emit pressedLinkChecked(address, false);
        return false;
    }
    if (allowHostForSession)
        allowForSession(m_book, url);
    const bool opened = QDesktopServices::openUrl(url);
    emit pressedLinkChecked(address, opened);
    return opened;
}

void UserActionGate::refuseConsent()
{
    if (!consentPending())
        return;
    m_awaitingConsent.clear();
    const QString address = std::exchange(m_awaitingAddress, QString());
    emit consentPendingChanged();
    emit pressedLinkChecked(address, false);
}

void UserActionGate::allowForSession(int book, const QUrl &url)
{
    const QString key = sessionKey(book, url);
    if (!key.isEmpty())
        sessionAllowances().insert(key);
}

bool UserActionGate::allowedForSession(int book, const QUrl &url)
{
    const QString key = sessionKey(book, url);
    return !key.isEmpty() && sessionAllowances().contains(key);
}
