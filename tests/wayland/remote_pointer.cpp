// The tests' pointer on GNOME's compositor: a remote-desktop session of mutter's D-Bus
// interface (org.gnome.Mutter.RemoteDesktop) on the bus at the address given, driven by
// lines on standard input as virtual_pointer.cpp is: "move DX DY" (relative motion in
// pixels) and "sync" (answered "ok" once every call before it was answered). It prints
// "ready" once the session has started; the session ends with its input.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

QDBusMessage Call(QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
  message.setArguments(arguments);
  return bus.call(message);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: remote_pointer BUS_ADDRESS\n");
    return 2;
  }
  QDBusConnection bus =
      QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("session"));
  QDBusMessage made = Call(bus, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService,
                           QStringLiteral("CreateSession"));
  if (made.type() != QDBusMessage::ReplyMessage || made.arguments().isEmpty()) {
    std::fprintf(stderr, "CreateSession: %s\n", qPrintable(made.errorMessage()));
    return 1;
  }
  const QString session = made.arguments()[0].value<QDBusObjectPath>().path();
  const QString interface = kService + QStringLiteral(".Session");
  if (Call(bus, session, interface, QStringLiteral("Start")).type() != QDBusMessage::ReplyMessage)
    return 1;
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "move") {
      double dx = 0, dy = 0;
      words >> dx >> dy;
      Call(bus, session, interface, QStringLiteral("NotifyPointerMotionRelative"), {dx, dy});
    } else if (verb == "sync") {
      std::cout << "ok" << std::endl;
    }
  }
  Call(bus, session, interface, QStringLiteral("Stop"));
  return 0;
}
