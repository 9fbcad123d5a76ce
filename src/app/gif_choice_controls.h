// The GIF section's controls as one group: built from the one description of the choices
// (base/gif_choices.h), and the one place where their choices are read and set, for the export
// and the estimate as for Options.ini.
#pragma once

#include <QStringList>

#include "base/gif_choices.h"

namespace clipmint {

class TCheckBoxEx;
class TComboBoxEx;
class TEditEx;
class TRadioGroup;
class TSpinEditEx;

struct TGifChoiceControls {
  TComboBoxEx* Size;
  TSpinEditEx* Width;
  TSpinEditEx* Height;
  TRadioGroup* Resize;
  TComboBoxEx* Speed;
  TComboBoxEx* FrameCount;
  TComboBoxEx* Color;
  TCheckBoxEx* Loop;
  TCheckBoxEx* BestQuality;
  TComboBoxEx* Direction;
  TCheckBoxEx* Lossless;  // WebP
  TSpinEditEx* Crf;       // MP4
  TEditEx* CaptionText;
  TComboBoxEx* CaptionPosition;
  TSpinEditEx* CaptionSize;
  TComboBoxEx* CaptionColor;  // editable: a name of kNamedColors or #RRGGBB
  TComboBoxEx* Compression;
  TComboBoxEx* FitFor;
  TSpinEditEx* FitSize;
};

// A list's design texts as the controls take them.
QStringList ChoiceTexts(const TListChoice& list);

// The design items, ranges and first-run choices into the controls.
void SetUpGifChoices(const TGifChoiceControls& controls);

// The positions as the controls hold them, the size list's included as it stands.
TGifControls ReadGifChoices(const TGifChoiceControls& controls);
// As ReadGifChoices, with the size list's last item, whatever a language file calls it, read
// as "Custom": what the export and the estimate are given.
TGifControls ReadGifChoicesForExport(const TGifChoiceControls& controls);
void WriteGifChoices(const TGifChoiceControls& controls, const TGifControls& choices);

}  // namespace clipmint
