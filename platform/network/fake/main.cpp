// A fake service on 127.0.0.1 for trying the program's client by hand:
//   paperloom-fake-service [port]
// prints its address and a signed-in token for the user it creates.
#include "fakeservice.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const quint16 port = argc > 1 ? quint16(QByteArray(argv[1]).toUShort()) : 0;
    FakeService service;
    if (!service.start(port)) {
        QTextStream(stderr) << "could not listen on 127.0.0.1\n";
        return 1;
    }
    const QJsonObject user = service.addUser(QStringLiteral("reader@example.org"), QStringLiteral("password1"));
    QTextStream out(stdout);
    out << "url " << service.url().toString() << "\n"
        << "user reader@example.org / password1 (id " << user.value(QLatin1String("id")).toInt() << ")\n";
    out.flush();
    return app.exec();
}
