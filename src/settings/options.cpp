#include "settings/options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "settings/app_paths.h"
#include "settings/ini_file.h"
#include "settings/language.h"

namespace clipmint {

QString AppDir;
int32_t LanguageIndex = 0;

namespace {

const QString kGif = QStringLiteral("GIF");
const QString kLanguage = QStringLiteral("LANGUAGE");
const QString kLastOpenFolder = QStringLiteral("LastOpenFolder");
const QString kLastSaveFolder = QStringLiteral("LastSaveFolder");

}  // namespace

QString GetAppDir() {
  QString dir;
  if (QCoreApplication::instance()) {
    dir = QCoreApplication::applicationDirPath();
  } else {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    dir = ec ? QFileInfo(QStringLiteral(".")).absoluteFilePath()
             : QString::fromStdString(exe.parent_path().string());
  }
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

namespace {

std::optional<QString>& OptionsFileOverride() {
  static std::optional<QString> fileName;
  return fileName;
}

}  // namespace

QString OptionsFileName() {
  if (const auto& chosen = OptionsFileOverride()) return *chosen;
  return AppPaths().OptionsFile;
}

void SetOptionsFileForTesting(std::optional<QString> fileName) {
  OptionsFileOverride() = std::move(fileName);
}

TOptions LoadOptions(const QString& fileName) {
  const TIniFile ini(fileName);
  const TOptions defaults;
  TOptions o;
  o.Language = ini.ReadInteger(kLanguage, QStringLiteral("Default"), defaults.Language);
  if (o.Language < 0 || o.Language > static_cast<int32_t>(kLanguages.size())) o.Language = 0;
  // Every position comes back within its list, so that every list has a selection and the export
  // never sees a position it cannot use.
  auto read = [&](const char* key, int32_t fallback) {
    return ini.ReadInteger(kGif, QString::fromLatin1(key), fallback);
  };
  o.Size = kSizeChoice.Clamp(read("Size", defaults.Size));
  o.Width = kCustomSideChoice.Clamp(read("Width", defaults.Width));
  o.Height = kCustomSideChoice.Clamp(read("Height", defaults.Height));
  // The radio group allows "nothing selected" (-1).
  o.SizeType = std::clamp(read("SizeType", defaults.SizeType), -1, kResizeChoice.Count() - 1);
  o.Speed = kSpeedChoice.Clamp(read("Speed", defaults.Speed));
  o.FrameCount = kFrameCountChoice.Clamp(read("FrameCount", defaults.FrameCount));
  o.Color = kColorChoice.Clamp(read("Color", defaults.Color));
  o.Loop = ini.ReadBool(kGif, QStringLiteral("Loop"), defaults.Loop);
  o.BestQuality = ini.ReadBool(kGif, QStringLiteral("BestQuality"), defaults.BestQuality);
  o.LastOpenFolder = ini.ReadString(kGif, kLastOpenFolder, {});
  o.LastSaveFolder = ini.ReadString(kGif, kLastSaveFolder, {});
  return o;
}

void SaveOptions(const QString& fileName, const TOptions& o) {
  // The user's configuration folder may not exist yet; when it cannot be made, the first
  // write below reports the file.
  if (!fileName.isEmpty()) QDir().mkpath(QFileInfo(fileName).absolutePath());
  TIniFile ini(fileName);
  ini.WriteInteger(kGif, QStringLiteral("Size"), o.Size);
  ini.WriteInteger(kGif, QStringLiteral("Width"), o.Width);
  ini.WriteInteger(kGif, QStringLiteral("Height"), o.Height);
  ini.WriteInteger(kGif, QStringLiteral("SizeType"), o.SizeType);
  ini.WriteInteger(kGif, QStringLiteral("Speed"), o.Speed);
  ini.WriteInteger(kGif, QStringLiteral("FrameCount"), o.FrameCount);
  ini.WriteInteger(kGif, QStringLiteral("Color"), o.Color);
  ini.WriteBool(kGif, QStringLiteral("Loop"), o.Loop);
  ini.WriteInteger(kLanguage, QStringLiteral("Default"), o.Language);
  // An untouched box leaves the file as it always was; a stored tick is cleared, not left on.
  if (o.BestQuality || ini.Value(kGif, QStringLiteral("BestQuality")))
    ini.WriteBool(kGif, QStringLiteral("BestQuality"), o.BestQuality);
  // A first run writes no folder keys, so its file stays as it always was.
  if (!o.LastOpenFolder.isEmpty()) ini.WriteString(kGif, kLastOpenFolder, o.LastOpenFolder);
  if (!o.LastSaveFolder.isEmpty()) ini.WriteString(kGif, kLastSaveFolder, o.LastSaveFolder);
}

}  // namespace clipmint
