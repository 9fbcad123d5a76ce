#include "settings/app_paths.h"

#include <QDir>
#include <QFileInfo>

#include "settings/options.h"

namespace clipmint {

namespace {

QString WithSlash(QString dir) {
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

bool HasLanguages(const QString& dir) {
  return QFileInfo(dir + QStringLiteral("Languages")).isDir();
}

// By hand rather than QStandardPaths, which (Qt 6.4) takes a relative $XDG_CONFIG_HOME as it is.
QString ConfigHome(const QString& configHome, const QString& home) {
  if (QDir::isAbsolutePath(configHome)) return WithSlash(QDir::cleanPath(configHome));
  const QString homeDir = QDir::isAbsolutePath(home) ? home : QDir::homePath();
  return WithSlash(QDir::cleanPath(homeDir + QStringLiteral("/.config")));
}

}  // namespace

TAppPaths ResolveAppPaths(const QString& appDir, const QString& configHome, const QString& home) {
  TAppPaths paths;
  const QString shared = WithSlash(QDir::cleanPath(appDir + QStringLiteral("../share/clipmint")));
  // Language files beside the executable make a portable copy, even when a share/clipmint
  // folder happens to sit next to it; only then may the program write into its own folder.
  paths.Installed = !HasLanguages(appDir) && HasLanguages(shared);
  if (paths.Installed) {
    paths.DataDir = shared;
    paths.HelpDir = shared + QStringLiteral("help/");
  } else {
    paths.DataDir = paths.HelpDir = appDir;
  }
  paths.OptionsFile = paths.Installed
                          ? ConfigHome(configHome, home) + QStringLiteral("clipmint/Options.ini")
                          : appDir + QStringLiteral("Options.ini");
  return paths;
}

TAppPaths AppPaths() {
  return ResolveAppPaths(AppDir, qEnvironmentVariable("XDG_CONFIG_HOME"),
                         qEnvironmentVariable("HOME"));
}

}  // namespace clipmint
