#include "settings/options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <tuple>

#include "base/program_folder.h"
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

QString GetAppDir() { return QFile::decodeName(QByteArray::fromStdString(ExecutableDir())); }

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

namespace {

QString Key(const char* iniKey) { return QString::fromLatin1(iniKey); }

}  // namespace

TOptions LoadOptions(const QString& fileName) {
  const TIniFile ini(fileName);
  TOptions o;
  o.Language = ini.ReadInteger(kLanguage, QStringLiteral("Default"), o.Language);
  if (o.Language < 0 || o.Language > static_cast<int32_t>(kLanguages.size())) o.Language = 0;
  // Every position comes back within its list, so that every list has a selection and the export
  // never sees a position it cannot use.
  TGifControls& g = o.Gif;
  auto list = [&](const TListChoice& c, int32_t& value) {
    value = c.ClampStored(ini.ReadInteger(kGif, Key(c.IniKey), value));
  };
  auto range = [&](const TRangeChoice& c, int32_t& value) {
    value = c.Clamp(ini.ReadInteger(kGif, Key(c.IniKey), value));
  };
  auto toggle = [&](const TToggleChoice& c, bool& value) {
    value = ini.ReadBool(kGif, Key(c.IniKey), value);
  };
  list(kSizeChoice, g.SizeIndex);
  range(kCustomWidthChoice, g.CustomWidth);
  range(kCustomHeightChoice, g.CustomHeight);
  list(kResizeChoice, g.ResizeIndex);
  list(kSpeedChoice, g.SpeedIndex);
  list(kFrameCountChoice, g.FrameCountIndex);
  list(kColorChoice, g.ColorIndex);
  toggle(kLoopChoice, g.Loop);
  toggle(kBestQualityChoice, g.BestQuality);
  range(kLossyChoice, g.Lossy);
  list(kDirectionChoice, g.DirectionIndex);
  list(kFitForChoice, g.FitForIndex);
  range(kFitForCustomChoice, g.FitForKB);
  list(kFormatChoice, g.FormatIndex);
  toggle(kLosslessChoice, g.Lossless);
  range(kCrfChoice, g.Crf);
  list(kCaptionPositionChoice, g.CaptionPositionIndex);
  range(kCaptionSizeChoice, g.CaptionSize);
  const QString color = ini.ReadString(kGif, Key(kCaptionColorChoice.IniKey), {});
  if (const std::optional<uint32_t> rgb = ParseColor(color.toStdString())) g.CaptionColor = *rgb;
  o.LastOpenFolder = ini.ReadString(kGif, kLastOpenFolder, {});
  o.LastSaveFolder = ini.ReadString(kGif, kLastSaveFolder, {});
  return o;
}

void SaveOptions(const QString& fileName, const TOptions& o) {
  // The user's configuration folder may not exist yet; when it cannot be made, the first
  // write below reports the file.
  if (!fileName.isEmpty()) QDir().mkpath(QFileInfo(fileName).absolutePath());
  TIniFile ini(fileName);
  ini.Hold();
  const TGifControls& g = o.Gif;
  // In the order a first run has always written them.
  for (const auto& [key, value] : {std::pair{kSizeChoice.IniKey, g.SizeIndex},
                                   {kCustomWidthChoice.IniKey, g.CustomWidth},
                                   {kCustomHeightChoice.IniKey, g.CustomHeight},
                                   {kResizeChoice.IniKey, g.ResizeIndex},
                                   {kSpeedChoice.IniKey, g.SpeedIndex},
                                   {kFrameCountChoice.IniKey, g.FrameCountIndex},
                                   {kColorChoice.IniKey, g.ColorIndex}})
    ini.WriteInteger(kGif, Key(key), value);
  ini.WriteBool(kGif, Key(kLoopChoice.IniKey), g.Loop);
  ini.WriteInteger(kLanguage, QStringLiteral("Default"), o.Language);
  // An untouched box leaves the file as it always was; a stored tick is cleared, not left on.
  for (const auto& [key, value] : {std::pair{kBestQualityChoice.IniKey, g.BestQuality},
                                   {kLosslessChoice.IniKey, g.Lossless}}) {
    const QString name = Key(key);
    if (value || ini.Value(kGif, name)) ini.WriteBool(kGif, name, value);
  }
  // Choices added since the first version are written once set, so an untouched file stays.
  for (const auto& [key, value, unset] :
       {std::tuple{kLossyChoice.IniKey, g.Lossy, kLossyChoice.Default},
        {kDirectionChoice.IniKey, g.DirectionIndex, kDirectionChoice.Default},
        {kFitForChoice.IniKey, g.FitForIndex, kFitForChoice.Default},
        {kFitForCustomChoice.IniKey, g.FitForKB, kFitForCustomChoice.Default},
        {kFormatChoice.IniKey, g.FormatIndex, kFormatChoice.Default},
        {kCrfChoice.IniKey, g.Crf, kCrfChoice.Default},
        {kCaptionPositionChoice.IniKey, g.CaptionPositionIndex, kCaptionPositionChoice.Default},
        {kCaptionSizeChoice.IniKey, g.CaptionSize, kCaptionSizeChoice.Default}}) {
    const QString name = Key(key);
    if (value != unset || ini.Value(kGif, name)) ini.WriteInteger(kGif, name, value);
  }
  const QString color = Key(kCaptionColorChoice.IniKey);
  if (g.CaptionColor != kCaptionColorChoice.Default || ini.Value(kGif, color))
    ini.WriteString(kGif, color, QString::fromStdString(ColorText(g.CaptionColor)));
  // A first run writes no folder keys, so its file stays as it always was.
  if (!o.LastOpenFolder.isEmpty()) ini.WriteString(kGif, kLastOpenFolder, o.LastOpenFolder);
  if (!o.LastSaveFolder.isEmpty()) ini.WriteString(kGif, kLastSaveFolder, o.LastSaveFolder);
  ini.Flush();
}

}  // namespace clipmint
