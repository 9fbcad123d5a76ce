// The freedesktop FileManager1 service as a file manager offers it, for Show in folder's tests,
// and a D-Bus daemon of the test's own to put it on, so that no file manager of the machine
// answers or is started.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>

namespace clipmint::test {

class TFakeFileManager : public QDBusVirtualObject {
 public:
  static constexpr const char* kPath = "/org/freedesktop/FileManager1";
  static constexpr const char* kService = "org.freedesktop.FileManager1";
  QList<QStringList> Shown;  // the URIs of each ShowItems call
  bool Refuse = false;       // answer with an error, as a file manager that cannot show them

  // Takes the service's name and object on `bus`; false when another holds the name.
  bool Serve(QDBusConnection bus) {
    return bus.registerVirtualObject(QString::fromLatin1(kPath), this) &&
           bus.registerService(QString::fromLatin1(kService));
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    if (message.interface() != QLatin1String(kService) ||
        message.member() != QLatin1String("ShowItems"))
      return false;
    if (Refuse) return bus.send(message.createErrorReply(QDBusError::Failed, "cannot show"));
    Shown << message.arguments().value(0).toStringList();
    return bus.send(message.createReply());
  }
};

// A session bus daemon started for the test and stopped with it.
class TPrivateBus {
 public:
  TPrivateBus() {
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (daemon_.waitForStarted() && daemon_.waitForReadyRead(10000))
      address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~TPrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished();
  }
  TPrivateBus(const TPrivateBus&) = delete;
  TPrivateBus& operator=(const TPrivateBus&) = delete;
  bool Started() const { return !address_.isEmpty(); }
  // A connection of its own to the daemon, by `name`.
  QDBusConnection Connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

}  // namespace clipmint::test
