#include "app/options_window.h"

#include "app/frm_video_to_gif.h"

namespace clipmint {

TOptions OptionsFromControls(const TFrmVideoToGif& w) {
  TOptions o;
  o.Size = w.ComboBoxSize->currentIndex();
  o.Width = w.SpinEditWidth->value();
  o.Height = w.SpinEditHeight->value();
  o.SizeType = w.RadioGroupResize->ItemIndex();
  o.Speed = w.ComboBoxSpeed->currentIndex();
  o.FrameCount = w.ComboBoxFrameCount->currentIndex();
  o.Color = w.ComboBoxColor->currentIndex();
  o.Loop = w.LabelGifLoop->isChecked();
  o.BestQuality = w.CheckBoxBestQuality->isChecked();
  o.Language = LanguageIndex;
  o.LastOpenFolder = w.LastOpenFolder;
  o.LastSaveFolder = w.LastSaveFolder;
  return o;
}

void OptionsToControls(TFrmVideoToGif& w, const TOptions& o) {
  const bool applying = w.Applying;
  w.Applying = true;
  LanguageIndex = o.Language;
  w.ComboBoxSize->setCurrentIndex(o.Size);
  w.SpinEditWidth->setValue(o.Width);
  w.SpinEditHeight->setValue(o.Height);
  w.RadioGroupResize->SetItemIndex(o.SizeType);
  w.ComboBoxSpeed->setCurrentIndex(o.Speed);
  w.ComboBoxFrameCount->setCurrentIndex(o.FrameCount);
  w.ComboBoxColor->setCurrentIndex(o.Color);
  w.LabelGifLoop->setChecked(o.Loop);
  w.CheckBoxBestQuality->setChecked(o.BestQuality);
  w.LastOpenFolder = o.LastOpenFolder;
  w.LastSaveFolder = o.LastSaveFolder;
  w.Applying = applying;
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
