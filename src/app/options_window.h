// Options.ini and the window: the GIF controls and LanguageIndex are read from the file at
// start-up and written back when the window is destroyed.
#pragma once

#include "settings/options.h"

namespace clipmint {

class TFrmVideoToGif;

// The current choices of the GIF controls and LanguageIndex.
TOptions OptionsFromControls(const TFrmVideoToGif& window);
// Puts stored choices into the controls (change handlers stand still meanwhile) and
// LanguageIndex.
void OptionsToControls(TFrmVideoToGif& window, const TOptions& options);

// Options.ini (OptionsFileName) into the controls and LanguageIndex.
void LoadOptions(TFrmVideoToGif& window);
// The controls and LanguageIndex into Options.ini. Throws TIniWriteError when the
// file cannot be written.
void SaveOptions(const TFrmVideoToGif& window);

}  // namespace clipmint
