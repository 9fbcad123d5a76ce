/*
 * Moves the stored options between Options.ini and the window. OptionsFromControls gathers the GIF
 * controls, LanguageIndex, the last folders and the save format. OptionsToControls writes them
 * back while change handlers are held.
 */
#include "app/options_window.h"

#include "app/flag_guard.h"
#include "app/frm_video_to_gif.h"
#include "app/gif_choice_controls.h"

namespace clipmint {

TOptions OptionsFromControls(const TFrmVideoToGif& w) {
  TOptions o{.Gif = ReadGifChoices(w.GifChoiceControls()),
             .Language = LanguageIndex,
             .LastOpenFolder = w.State().LastOpenFolder,
             .LastSaveFolder = w.State().LastSaveFolder};
  // The format comes from the window state, not from a control.
  o.Gif.FormatIndex = w.State().SaveFormatIndex;
  return o;
}

void OptionsToControls(TFrmVideoToGif& w, const TOptions& o) {
  const TFlagGuard applying = w.HoldChangeHandlers();
  LanguageIndex = o.Language;
  WriteGifChoices(w.GifChoiceControls(), o.Gif);
  w.SetLastFolders(o.LastOpenFolder, o.LastSaveFolder);
  w.SetSaveFormat(o.Gif.FormatIndex);
}

void LoadOptions(TFrmVideoToGif& window) {
  OptionsToControls(window, LoadOptions(OptionsFileName()));
}

void SaveOptions(const TFrmVideoToGif& window) {
  const QString fileName = OptionsFileName();
  // With no options file name, nothing is written.
  if (fileName.isEmpty()) return;
  SaveOptions(fileName, OptionsFromControls(window));
}

}  // namespace clipmint
