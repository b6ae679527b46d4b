#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <optional>

class QQuickWindow;

// What the reader page asks for beyond the page (opening an address with the
// system) is done only just after a person acted in the view: a mouse
// button pressed over it (its release keeps the press fresh), or Enter,
// Return or Space pressed while it has the focus. Those come from the window
// system, which nothing in the page can reach; a page that calls the bridge
// on its own finds no such action and gets nothing. One action lets one
// address out, and only for the link the action was on: the link under the
// press (or with the focus, for a key), plainly shown, as the reader page
// finds it in its own script world from the press's place.
//
// Even then the address does not leave at once: no check of how a page is
// drawn can tell a link the reader saw from one a style hid, so the reader
// is asked first (`consentRequested`, answered by `openConsented` or
// `refuseConsent`), with the address named as it will be opened. An address
// whose scheme, host and port the reader allowed for the session, in the
// same book, opens without asking again; what was allowed lives in memory
// only, for as long as the program runs. An address that the question may
// show but not open (a mail address asking to attach a file) never opens.
class UserActionGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)
    // The book (its local id) whose links these are: what the reader allows
    // for the session holds in this book alone; none below 0.
    Q_PROPERTY(int book READ book WRITE setBook NOTIFY bookChanged FINAL)
    // How long after the action the page's call may come.
    Q_PROPERTY(int windowMs READ windowMs WRITE setWindowMs NOTIFY windowMsChanged FINAL)
    // An address is waiting for the reader's answer.
    Q_PROPERTY(bool consentPending READ consentPending NOTIFY consentPendingChanged FINAL)

public:
    explicit UserActionGate(QObject *parent = nullptr);
    ~UserActionGate() override;

    QQuickItem *view() const { return m_view.data(); }
    void setView(QQuickItem *view);
    int book() const { return m_book; }
    void setBook(int book);
    int windowMs() const { return m_windowMs; }
    void setWindowMs(int ms);

    // Whether a person acted in the view within the window and that action
    // has not let anything out yet; takes the action when it has.
    Q_INVOKABLE bool takeUserAction();
    // Hands an http, https, mailto or tel address to the system, when a
    // person just acted in the view on the link to `linkUrl` (the link's own
    // address in the page, which `address` was made from), and that link is
    // plainly shown. The page is asked first; the action is taken when the
    // answer is yes, so a request for another address leaves it to the
    // link's own. False when the address was refused at once.
    Q_INVOKABLE bool openPressedLink(const QString &address, const QString &linkUrl);

    bool consentPending() const { return m_awaitingConsent.isValid(); }
    // The reader agreed: the address waiting opens, and with
    // `allowHostForSession` its scheme, host and port (a web address's) open
    // without asking in this book for the rest of the session. False when
    // nothing was waiting or the address may not open.
    Q_INVOKABLE bool openConsented(bool allowHostForSession);
    // The reader declined, or closed the question: nothing opens.
    Q_INVOKABLE void refuseConsent();

    // The session's allowances: a web address's scheme, host and port (the
    // scheme's own port where none is given), in one book.
    static void allowForSession(int book, const QUrl &url);
    static bool allowedForSession(int book, const QUrl &url);

signals:
    // The page's answer about the link, and whether the address went out
    // (after the reader's answer, where one was asked for).
    void pressedLinkChecked(const QString &address, bool opened);
    // The reader is to be asked whether the address opens; `link` as
    // `LinkDescription::describe` gives it, with "canAllowHost" false where
    // the gate has no book to keep the allowance for.
    void consentRequested(const QVariantMap &link);
    void consentPendingChanged();

    void viewChanged();
    void bookChanged();
    void windowMsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);
    bool isOverView(const QPointF &scenePosition) const;
    bool hasFocusInView() const;

    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    bool actionFresh() const;
    // The pressed link passed every check: opened when its host is allowed
    // for the session, else put to the reader.
    void askOrOpen(const QUrl &url, const QString &address);

    QElapsedTimer m_lastAction;
    // Which action that was (each press or key a new one), and where the
    // press was, in the view's coordinates; none for a key.
    quint64 m_actionSerial = 0;
    std::optional<QPointF> m_pressAt;
    int m_windowMs = 2000;
    int m_book = -1;
    // The address put to the reader, until the answer.
    QUrl m_awaitingConsent;
    QString m_awaitingAddress;
};
