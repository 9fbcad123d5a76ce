/*
 * Opens an address through a replaceable services object. Remote URLs go straight to the desktop,
 * and local paths and file URLs must exist and have a default program first. A ".htm" that nothing
 * opened gets the program chooser. The services used are the ones set by SetDesktopServices, or
 * else one function-local instance created on first use.
 */
#include "app/web_links.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace clipmint {

namespace {

// A local path (absolute or relative) or a URL with a scheme ("https:", "file:", "mailto:").
// A one-letter "scheme" is a drive letter, so it stays a path.
bool IsUrl(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.scheme().size() > 1;
}

QString LocalPath(const QString& address) {
  if (!IsUrl(address)) return QDir::cleanPath(address);
  const QUrl url(address);
  // Empty for a URL of any other scheme, such as "https:"; OfferOpenWith falls back to the address
  // then.
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

// Whether the desktop has a program registered for files of this kind.
bool HasDefaultProgram(const QString& path) {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (query.isEmpty()) return true;  // no way to ask: let the desktop try
  const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
  QProcess process;
  process.start(query, {QStringLiteral("query"), QStringLiteral("default"), mime});
  // A query that has not ended after three seconds is killed and taken as yes, as when xdg-mime is
  // missing, so a hung query costs about four seconds at most.
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished(1000);
    return true;
  }
  return !process.readAllStandardOutput().trimmed().isEmpty();
}

class TSystemDesktopServices : public TDesktopServices {
 public:
  bool OpenAddress(const QString& address) override {
    // Remote addresses skip the existence and program checks; only local ones can be refused up
    // front.
    if (IsUrl(address) && !QUrl(address).isLocalFile())
      return QDesktopServices::openUrl(QUrl(address));
    const QString path = LocalPath(address);
    if (!QFileInfo::exists(path) || !HasDefaultProgram(path)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  }

  bool OfferOpenWith(const QString& address) override {
    // Over the window that asked, so that a compositor places it there.
    const QString program = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("Open with"), QStringLiteral("/usr/bin"));
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) return false;
    const QString path = LocalPath(address);
    return QProcess::startDetached(program, {path.isEmpty() ? address : path});
  }
};

TDesktopServices* gServices = nullptr;

}  // namespace

TDesktopServices& SystemDesktopServices() {
  static TSystemDesktopServices services;
  return services;
}

void SetDesktopServices(TDesktopServices* services) { gServices = services; }

QString AddressExtension(const QString& address) {
  const int slash =
      std::max({address.lastIndexOf(QLatin1Char('/')), address.lastIndexOf(QLatin1Char('\\')),
                address.lastIndexOf(QLatin1Char(':'))});
  const int dot = address.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? address.mid(dot) : QString();
}

bool OpenURL(const QString& address) {
  if (address.trimmed().isEmpty()) return true;
  TDesktopServices& services = gServices ? *gServices : SystemDesktopServices();
  if (services.OpenAddress(address)) return true;
  return AddressExtension(address).toUpper() == QLatin1String(".HTM") &&
         services.OfferOpenWith(address);
}

QString AboutPageAddress(const QString& helpDir) { return helpDir + QStringLiteral("about.htm"); }

QString GuideAddress(const QString& helpDir, int languageIndex) {
  return helpDir +
         (languageIndex == 6 ? QStringLiteral("guide-zh.htm") : QStringLiteral("guide-en.htm"));
}

}  // namespace clipmint
