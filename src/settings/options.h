// Options.ini: the choices of the GIF section and the interface language,
// read once at start-up and written once at shut-down. The window copies TOptions into its
// controls and back; nothing here knows a widget. The choices themselves, their keys, lists and
// defaults, are described in base/gif_choices.h.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "base/gif_choices.h"

namespace clipmint {

// ExecutableDir() as a QString: Languages/, the help pages and Options.ini are found relative to
// it (app_paths.h).
QString GetAppDir();

// Set once at start-up from GetAppDir().
extern QString AppDir;
// The interface language: 1 English, 2 Spanish, 3 German, 4 Italian, 5 French, 6 Chinese
// (simplified), 7 Japanese; 0 only between reading Options.ini and choosing a language.
extern int32_t LanguageIndex;

// The GIF controls, the language and the last folders. The defaults are those of a missing
// file, the first run's choices.
struct TOptions {
  TGifControls Gif = {};
  int32_t Language = 0;      // LanguageIndex, 0 = none stored
  QString LastOpenFolder{};  // where the Open and Save dialogs were used last; empty: never, and
  QString LastSaveFolder{};  // then nothing is written for it

  friend bool operator==(const TOptions&, const TOptions&) = default;
};

// Reads the file (a missing or unreadable one gives the defaults). Every value comes back
// within its control's range: list positions are clamped into their list, a language outside
// 0 ... 7 becomes 0.
TOptions LoadOptions(const QString& fileName);

// Writes the eight GIF values and the language in place, keeping everything else in the file, one
// value at a time; then BestQuality, Lossy, Direction and the caption's position, size and
// colour (never its text), when set or already in the file, and the last folders once they are
// known (so that a first run writes no more). A missing folder of the file is made first. Throws
// TIniWriteError ("Unable to write to <file>") at the first value that cannot be written; the
// values after it are not written.
void SaveOptions(const QString& fileName, const TOptions& options);

// Where the options are kept: beside the executable for a portable copy, in the user's
// configuration folder for an installed one (see app_paths.h), unless a test has chosen otherwise.
QString OptionsFileName();
// For tests: keep the options in `fileName` instead; an empty name keeps none (the window
// starts with the defaults and writes nothing). std::nullopt returns to the program's own place.
void SetOptionsFileForTesting(std::optional<QString> fileName);

}  // namespace clipmint
