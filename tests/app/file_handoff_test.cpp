// The clipboard content of a saved file, read back through Qt's own parsers, and Show in folder
// against a fake file manager on a private D-Bus daemon started for the test.
#include "app/file_handoff.h"

#include <QDBusConnection>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include "app/support/fake_file_manager.h"
#include "base/gif_choices.h"
#include "support/test_support.h"

using namespace clipmint;
namespace ct = clipmint::test;

namespace {

QString WriteFile(const std::filesystem::path& path, qint64 size) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write("GIF89a");
  file.resize(size);
  return file.fileName();
}

}  // namespace

class FileHandoffTest : public QObject {
  Q_OBJECT

 private slots:
  void clipboardHoldsTheFileAndSmallPictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("picture");  // the picture's type on the clipboard, or none
    QTest::newRow("gif") << "clip.gif" << int(kFormatGif) << qint64{5000} << "image/gif";
    QTest::newRow("webp") << "clip.webp" << int(kFormatWebp) << qint64{5000} << "image/webp";
    QTest::newRow("mp4: the file only") << "clip.mp4" << int(kFormatMp4) << qint64{5000} << "";
    QTest::newRow("gif at the limit")
        << "big.gif" << int(kFormatGif) << qint64{kClipboardPictureLimit} << "image/gif";
    QTest::newRow("gif above the limit")
        << "big.gif" << int(kFormatGif) << qint64{kClipboardPictureLimit + 1} << "";
  }
  void clipboardHoldsTheFileAndSmallPictures() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(qint64, size);
    QFETCH(QString, picture);
    ct::TempDir dir;
    const QString path = WriteFile(dir / name.toStdString(), size);
    const std::unique_ptr<QMimeData> data = FileClipboardData(path, format);
    QStringList expected = {"text/uri-list", "x-special/gnome-copied-files"};
    if (!picture.isEmpty()) expected << picture;
    QCOMPARE(data->formats(), expected);
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(data->data("x-special/gnome-copied-files"),
             "copy\n" + QUrl::fromLocalFile(path).toEncoded());
    if (!picture.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QVERIFY(data->data(picture) == file.readAll());
    }
  }

  // Spaces, a hash, a percent sign and letters beyond ASCII are percent-encoded in both lists.
  void namesArePercentEncoded() {
    ct::TempDir dir;
    const QString path = WriteFile(dir / "a b#%\u00fc.gif", 10);
    QVERIFY(!path.isEmpty());
    const std::unique_ptr<QMimeData> data = FileClipboardData(path, kFormatGif);
    const QByteArray uri = data->data("text/uri-list");
    QVERIFY2(uri.endsWith("/a%20b%23%25%C3%BC.gif\r\n"), uri.constData());
    QVERIFY(uri.startsWith("file:///"));
    QCOMPARE(data->urls().value(0).toLocalFile(), path);
    QVERIFY(data->data("x-special/gnome-copied-files").endsWith("/a%20b%23%25%C3%BC.gif"));
  }

  // A file that is gone by the time of the copy is still named; no picture comes with it.
  void missingFileIsNamedOnly() {
    ct::TempDir dir;
    const QString path = QString::fromStdString((dir / "gone.gif").string());
    const std::unique_ptr<QMimeData> data = FileClipboardData(path, kFormatGif);
    QCOMPARE(data->formats(), (QStringList{"text/uri-list", "x-special/gnome-copied-files"}));
  }

  void showInFolderAsksTheFileManagerElseOpensTheFolder() {
    ct::TPrivateBus bus;
    if (!bus.Started()) QFAIL("dbus-daemon did not start");
    QDBusConnection client = bus.Connect("client");
    QVERIFY(client.isConnected());
    const QString path = QStringLiteral("/tmp/some folder/clip 1.gif");
    const QUrl folder = QUrl::fromLocalFile("/tmp/some folder");
    QList<QUrl> opened;
    TFolderShower shower(
        nullptr,
        [&](const QUrl& url) {
          opened << url;
          return true;
        },
        client);
    QSignalSpy shown(&shower, &TFolderShower::shown);
    auto outcome = [&] {
      if (!shown.wait(TFolderShower::kReplyTimeoutMs + 5000)) return TShownIn::Nothing;
      return shown.takeFirst().at(1).value<TShownIn>();
    };

    // Nobody owns the name: the folder opens.
    shower.Show(path);
    QCOMPARE(outcome(), TShownIn::FolderOpened);
    QCOMPARE(opened, QList<QUrl>{folder});

    // A file manager answers: it is asked for the file's URI, and no folder opens besides.
    QDBusConnection service = bus.Connect("file manager");
    ct::TFakeFileManager manager;
    QVERIFY(manager.Serve(service));
    opened.clear();
    shower.Show(path);
    QCOMPARE(outcome(), TShownIn::FileManager);
    QCOMPARE(manager.Shown, QList<QStringList>{{"file:///tmp/some%20folder/clip%201.gif"}});
    QCOMPARE(opened, QList<QUrl>{});

    // One that answers with an error is passed over.
    manager.Refuse = true;
    shower.Show(path);
    QCOMPARE(outcome(), TShownIn::FolderOpened);
    QCOMPARE(opened, QList<QUrl>{folder});
  }

  // Without a session bus the folder opens at once; when that fails too, the outcome says so.
  void withoutABusTheFolderOpens() {
    bool opens = true;
    QList<QUrl> opened;
    TFolderShower shower(
        nullptr,
        [&](const QUrl& url) {
          opened << url;
          return opens;
        },
        QDBusConnection(QStringLiteral("no bus")));
    QSignalSpy shown(&shower, &TFolderShower::shown);
    shower.Show("/tmp/x/clip.webp");
    opens = false;
    shower.Show("/tmp/x/clip.webp");
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].at(1).value<TShownIn>(), TShownIn::FolderOpened);
    QCOMPARE(shown[1].at(1).value<TShownIn>(), TShownIn::Nothing);
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile("/tmp/x"), QUrl::fromLocalFile("/tmp/x")}));
  }
};

QTEST_GUILESS_MAIN(FileHandoffTest)
#include "file_handoff_test.moc"
