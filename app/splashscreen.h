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

    bool isDark() const { return m_dark; }
    bool isFinished() const { return !m_shown.isValid(); }

    void present();
    void finish();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_dark = false;
    QElapsedTimer m_shown;
    qint64 m_shownAfterStart = -1;
};
