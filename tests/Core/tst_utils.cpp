#include <QtTest/qtest.h>
class T : public QObject { Q_OBJECT };
QTEST_MAIN(T)
#include "tst_utils.moc"
