#include "app/options_window.h"

#include "app/flag_guard.h"
#include "app/frm_video_to_gif.h"
#include "app/gif_choice_controls.h"

namespace clipmint {

TOptions OptionsFromControls(const TFrmVideoToGif& w) {
  const TGifControls c = ReadGifChoices(w.GifChoiceControls());
  TOptions o;
  o.Size = c.SizeIndex;
  o.Width = c.CustomWidth;
  o.Height = c.CustomHeight;
  o.SizeType = c.ResizeIndex;
  o.Speed = c.SpeedIndex;
  o.FrameCount = c.FrameCountIndex;
  o.Color = c.ColorIndex;
  o.Loop = c.Loop;
  o.BestQuality = c.BestQuality;
  o.Language = LanguageIndex;
  o.LastOpenFolder = w.State().LastOpenFolder;
  o.LastSaveFolder = w.State().LastSaveFolder;
  return o;
}

void OptionsToControls(TFrmVideoToGif& w, const TOptions& o) {
  const TFlagGuard applying = w.HoldChangeHandlers();
  LanguageIndex = o.Language;
  WriteGifChoices(w.GifChoiceControls(), {.SizeIndex = o.Size,
                                          .SpeedIndex = o.Speed,
                                          .FrameCountIndex = o.FrameCount,
                                          .ColorIndex = o.Color,
                                          .ResizeIndex = o.SizeType,
                                          .Loop = o.Loop,
                                          .CustomWidth = o.Width,
                                          .CustomHeight = o.Height,
                                          .BestQuality = o.BestQuality});
  w.SetLastFolders(o.LastOpenFolder, o.LastSaveFolder);
}

void LoadOptions(TFrmVideoToGif& window) {
  OptionsToControls(window, LoadOptions(OptionsFileName()));
}

void SaveOptions(const TFrmVideoToGif& window) {
  const QString fileName = OptionsFileName();
  if (fileName.isEmpty()) return;
  SaveOptions(fileName, OptionsFromControls(window));
}

}  // namespace clipmint
