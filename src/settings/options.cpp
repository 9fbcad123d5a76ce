#include "settings/options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "settings/app_paths.h"
#include "settings/ini_file.h"

namespace clipmint {

QString AppDir;
int32_t LanguageIndex = 0;

namespace {

const QString kGif = QStringLiteral("GIF");
const QString kLanguage = QStringLiteral("LANGUAGE");
const QString kLastOpenFolder = QStringLiteral("LastOpenFolder");
const QString kLastSaveFolder = QStringLiteral("LastSaveFolder");

// Design item counts of the lists; a stored position outside its list is pulled into it, so
// that every list has a selection and the export never sees a position it cannot use.
constexpr int32_t kSizeItems = 6;
constexpr int32_t kSpeedItems = 13;
constexpr int32_t kFrameCountItems = 10;
constexpr int32_t kColorItems = 7;
constexpr int32_t kResizeItems = 3;
constexpr int32_t kLanguageCount = 7;

int32_t ClampToList(int32_t position, int32_t count) { return std::clamp(position, 0, count - 1); }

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
  if (o.Language < 0 || o.Language > kLanguageCount) o.Language = 0;
  o.Size = ClampToList(ini.ReadInteger(kGif, QStringLiteral("Size"), defaults.Size), kSizeItems);
  o.Width =
      std::clamp(ini.ReadInteger(kGif, QStringLiteral("Width"), defaults.Width), 0, kMaxSpinValue);
  o.Height = std::clamp(ini.ReadInteger(kGif, QStringLiteral("Height"), defaults.Height), 0,
                        kMaxSpinValue);
  // The radio group allows "nothing selected" (-1).
  o.SizeType = std::clamp(ini.ReadInteger(kGif, QStringLiteral("SizeType"), defaults.SizeType), -1,
                          kResizeItems - 1);
  o.Speed =
      ClampToList(ini.ReadInteger(kGif, QStringLiteral("Speed"), defaults.Speed), kSpeedItems);
  o.FrameCount = ClampToList(
      ini.ReadInteger(kGif, QStringLiteral("FrameCount"), defaults.FrameCount), kFrameCountItems);
  o.Color =
      ClampToList(ini.ReadInteger(kGif, QStringLiteral("Color"), defaults.Color), kColorItems);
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
