// Options.ini: the choices of the GIF section and the interface language,
// read once at start-up and written once at shut-down. The window copies TOptions into its
// controls and back; nothing here knows a widget.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace clipmint {

// The folder of the running executable, ending in "/". Options.ini, Languages/ and LibAV/ are
// found relative to it.
QString GetAppDir();

// Set once at start-up from GetAppDir().
extern QString AppDir;
// The interface language: 1 English, 2 Spanish, 3 German, 4 Italian, 5 French, 6 Chinese
// (simplified), 7 Japanese; 0 only between reading Options.ini and choosing a language.
extern int32_t LanguageIndex;

inline constexpr int32_t kMaxSpinValue = 10000;  // range of the custom width and height

// List positions of the GIF controls, the custom size, the Loop tick and the language.
// The defaults are those of a missing file.
struct TOptions {
  int32_t Size = 4;          // ComboBoxSize: 0 "100%" ... 4 "20%", 5 "Custom"
  int32_t Width = 0;         // SpinEditWidth, 0 ... 10000
  int32_t Height = 0;        // SpinEditHeight, 0 ... 10000
  int32_t SizeType = 0;      // RadioGroupResize: 0 Stretch, 1 Fit, 2 Cut, -1 none
  int32_t Speed = 5;         // ComboBoxSpeed: 0 "50%" ... 5 "100%" ... 12 "200%"
  int32_t FrameCount = 3;    // ComboBoxFrameCount: 0 "Original video", 1 "1/2" ... 9 "1/10"
  int32_t Color = 4;         // ComboBoxColor: 0 "4 color" ... 6 "256 color"
  bool Loop = true;          // LabelGifLoop
  bool BestQuality = false;  // CheckBoxBestQuality; in the file only once it has been ticked
  int32_t Language = 0;      // LanguageIndex, 0 = none stored
  QString LastOpenFolder{};  // where the Open and Save dialogs were used last; empty: never, and
  QString LastSaveFolder{};  // then nothing is written for it

  friend bool operator==(const TOptions&, const TOptions&) = default;
};

// Reads the file (a missing or unreadable one gives the defaults). Every value comes back
// within its control's range: list positions are clamped into their list, a language outside
// 0 ... 7 becomes 0.
TOptions LoadOptions(const QString& fileName);

// Writes the nine values in place, keeping everything else in the file, one value at a time;
// then BestQuality, when ticked or already in the file, and the last folders once they are known
// (so that a first run writes no more). A missing folder of the file is made first.
// Throws TIniWriteError ("Unable to write to <file>") at the first value that cannot be
// written; the values after it are not written.
void SaveOptions(const QString& fileName, const TOptions& options);

// Where the options are kept: beside the executable for a portable copy, in the user's
// configuration folder for an installed one (see app_paths.h), unless a test has chosen otherwise.
QString OptionsFileName();
// For tests: keep the options in `fileName` instead; an empty name keeps none (the window
// starts with the defaults and writes nothing). std::nullopt returns to the program's own place.
void SetOptionsFileForTesting(std::optional<QString> fileName);

}  // namespace clipmint
