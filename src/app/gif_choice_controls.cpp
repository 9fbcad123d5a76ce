/*
 * Connects the GIF section's controls to the choice tables. SetUpGifChoices fills the lists,
 * ranges and first-run values from the k…Choice descriptions. ReadGifChoices collects each
 * control's current position or value into a TGifControls, and WriteGifChoices puts such a record
 * back. ReadGifChoicesForExport wraps ReadGifChoices and turns the last item of the size and
 * fit-for lists into their custom indices. The caption colour combo is editable, so it is written
 * as a name or colour text and read back by parsing that text, with the default colour used when
 * the text does not parse.
 */
#include "app/gif_choice_controls.h"

#include "app/controls.h"
#include "export/export_settings.h"

namespace clipmint {

// Each UTF-8 item is converted in order, so a control's index i stands for list.Items[i]; an empty
// Items gives an empty list.
QStringList ChoiceTexts(const TListChoice& list) {
  QStringList texts;
  for (const char* text : list.Items) texts << QString::fromUtf8(text);
  return texts;
}

namespace {

// The colour by its name where it has one, else as #RRGGBB.
void WriteCaptionColor(TComboBoxEx& combo, uint32_t rgb) {
  // The search is linear and the first entry whose Rgb matches wins, so a colour listed twice
  // shows under its first name.
  for (const TNamedColor& named : kNamedColors)
    if (named.Rgb == rgb) return combo.setCurrentText(QString::fromLatin1(named.Name));
  // When no name matches, the editable combo shows the ColorText form even though it is none of
  // its items.
  combo.setCurrentText(QString::fromStdString(ColorText(rgb)));
}

}  // namespace

void SetUpGifChoices(const TGifChoiceControls& c) {
  // std::pair is deduced from the first element and the following braces convert to the same pair
  // type. Each list gets its table's texts and then the table's Default as its position.
  for (const auto& [combo, list] : {std::pair{c.Size, kSizeChoice},
                                    {c.Speed, kSpeedChoice},
                                    {c.FrameCount, kFrameCountChoice},
                                    {c.Color, kColorChoice},
                                    {c.Direction, kDirectionChoice},
                                    {c.CaptionPosition, kCaptionPositionChoice},
                                    {c.Compression, kCompressionChoice},
                                    {c.FitFor, kFitForChoice}}) {
    combo->SetItems(ChoiceTexts(list));
    combo->setCurrentIndex(list.Default);
  }
  // These spin boxes get only their bounds here; FitSize gets its default further down, and Width
  // and Height keep their current value.
  for (const auto& [side, range] : {std::pair{c.Width, kCustomWidthChoice},
                                    {c.Height, kCustomHeightChoice},
                                    {c.FitSize, kFitForCustomChoice}})
    side->setRange(range.Min, range.Max);
  // The range is set before the value, so the default is checked against the right bounds.
  c.CaptionSize->setRange(kCaptionSizeChoice.Min, kCaptionSizeChoice.Max);
  c.CaptionSize->setValue(kCaptionSizeChoice.Default);
  QStringList colors;
  for (const TNamedColor& named : kNamedColors) colors << QString::fromLatin1(named.Name);
  // The combo is editable so a colour can be typed; its list offers only the named colours.
  c.CaptionColor->setEditable(true);
  c.CaptionColor->SetItems(colors);
  WriteCaptionColor(*c.CaptionColor, kCaptionColorChoice.Default);
  c.FitSize->setValue(kFitForCustomChoice.Default);
  c.Resize->SetItems(ChoiceTexts(kResizeChoice));
  // Resize is a radio group with its own SetItems and SetItemIndex, not a combo.
  c.Resize->SetItemIndex(kResizeChoice.Default);
  c.Loop->setChecked(kLoopChoice.Default);
  c.BestQuality->setChecked(kBestQualityChoice.Default);
  c.Lossless->setChecked(kLosslessChoice.Default);
  c.Crf->setRange(kCrfChoice.Min, kCrfChoice.Max);
  c.Crf->setValue(kCrfChoice.Default);
}

TGifControls ReadGifChoices(const TGifChoiceControls& c) {
  TGifControls choices;
  choices.SizeIndex = c.Size->currentIndex();
  choices.SpeedIndex = c.Speed->currentIndex();
  choices.FrameCountIndex = c.FrameCount->currentIndex();
  choices.ColorIndex = c.Color->currentIndex();
  choices.ResizeIndex = c.Resize->ItemIndex();
  choices.Loop = c.Loop->isChecked();
  choices.BestQuality = c.BestQuality->isChecked();
  choices.DirectionIndex = c.Direction->currentIndex();
  choices.Lossless = c.Lossless->isChecked();
  choices.Crf = c.Crf->value();
  choices.CaptionText = c.CaptionText->text().toStdString();
  choices.CaptionPositionIndex = c.CaptionPosition->currentIndex();
  choices.CaptionSize = c.CaptionSize->value();
  // A colour being typed counts once it reads as one.
  choices.CaptionColor = ParseColor(c.CaptionColor->currentText().trimmed().toStdString())
                             .value_or(kCaptionColorChoice.Default);
  // The index goes through Clamp before it indexes Numbers. Lossy stores the number the item
  // stands for, not its position; WriteGifChoices maps it back through CompressionPosition.
  choices.Lossy =
      kCompressionChoice
          .Numbers[static_cast<size_t>(kCompressionChoice.Clamp(c.Compression->currentIndex()))];
  choices.FitForIndex = c.FitFor->currentIndex();
  choices.FitForKB = c.FitSize->value();
  choices.CustomWidth = c.Width->value();
  choices.CustomHeight = c.Height->value();
  return choices;
}

TGifControls ReadGifChoicesForExport(const TGifChoiceControls& c) {
  TGifControls choices = ReadGifChoices(c);
  // Only the last item is remapped, whatever its translated text says. For example, with six
  // sizes, position 5 becomes kSizeCustomIndex and positions 0 to 4 pass through unchanged.
  if (choices.SizeIndex == c.Size->count() - 1) choices.SizeIndex = kSizeCustomIndex;
  if (choices.FitForIndex == c.FitFor->count() - 1) choices.FitForIndex = kFitForCustomIndex;
  return choices;
}

void WriteGifChoices(const TGifChoiceControls& c, const TGifControls& choices) {
  c.Size->setCurrentIndex(choices.SizeIndex);
  c.Width->setValue(choices.CustomWidth);
  c.Height->setValue(choices.CustomHeight);
  c.Resize->SetItemIndex(choices.ResizeIndex);
  c.Speed->setCurrentIndex(choices.SpeedIndex);
  c.FrameCount->setCurrentIndex(choices.FrameCountIndex);
  c.Color->setCurrentIndex(choices.ColorIndex);
  c.Loop->setChecked(choices.Loop);
  c.BestQuality->setChecked(choices.BestQuality);
  c.Direction->setCurrentIndex(choices.DirectionIndex);
  c.Lossless->setChecked(choices.Lossless);
  c.Crf->setValue(choices.Crf);
  c.CaptionText->setText(QString::fromStdString(choices.CaptionText));
  c.CaptionPosition->setCurrentIndex(choices.CaptionPositionIndex);
  c.CaptionSize->setValue(choices.CaptionSize);
  WriteCaptionColor(*c.CaptionColor, choices.CaptionColor);
  // The stored Lossy number is turned back into a list position here, the reverse of the table
  // lookup done on reading.
  c.Compression->setCurrentIndex(CompressionPosition(choices.Lossy));
  c.FitFor->setCurrentIndex(choices.FitForIndex);
  c.FitSize->setValue(choices.FitForKB);
}

}  // namespace clipmint
