#pragma once

#include <QtCore/QObject>
#include <QtGui/QIcon>

// Gives the application and its windows the program icon that suits the
// desktop's own light or dark scheme, and follows it when it changes. The
// interface's appearance setting is a different thing and is not consulted.
class TaskbarIcon : public QObject
{
    Q_OBJECT

public:
    explicit TaskbarIcon(QObject *parent = nullptr);

    bool isDark() const { return m_dark; }

private:
    void refresh();
    void setDark(bool dark);
    void apply();

    QIcon m_lightIcon;
    QIcon m_darkIcon;
    bool m_dark = true;
};
