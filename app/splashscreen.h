#pragma once

#include <QtCore/QElapsedTimer>
#include <QtGui/QRasterWindow>

class DataStore;

// The program's logo from the first moments of start-up until the first
// Qt Quick window has drawn a frame. Painted without QML, light or dark as the
// user chose: the choice is kept in the platform settings store (so it is
// known before the library database opens) and may be overridden on the
// command line with "--appearance=".
class SplashScreen : public QRasterWindow
{
    Q_OBJECT

public:
    SplashScreen();

    static void storeAppearance(const QString &appearance);
    static QString storedAppearance();
    // The variant for a stored appearance, the command line (the last
    // "--appearance=" wins) and whether the desktop prefers dark.
    static bool isDarkFor(const QString &stored, const QStringList &arguments, bool systemDark);

    // Keeps the stored appearance equal to the library's setting while the
    // library is open: when it becomes ready, when the setting changes and at
    // exit, so that the next start shows the splash in the user's choice.
    void mirrorAppearance(DataStore *store);
    // Follows what the start is doing, as the store tells it, and once the
    // splash has been up for two seconds says it under the logo, and again
    // as it changes, until the first window has drawn.
    void followStart(DataStore *store);
    // The words the splash shows for a step of the start ("opening",
    // "checking", ...; "ready": the library is open and the window comes).
    static QString wordsFor(const QString &step);
    // What the splash says now; empty while it says nothing.
    QString saying() const { return m_saying ? m_words : QString(); }

    bool isDark() const { return m_dark; }
    bool isFinished() const { return !m_shown.isValid(); }

    void present();
    void finish();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void say(const QString &words);

    bool m_dark = false;
    bool m_saying = false;
    QString m_words;
    QElapsedTimer m_shown;
    qint64 m_shownAfterStart = -1;
};
