// The interface language of the window: applying a language file with its fonts, title and
// flag, the pop-up menu of the seven languages behind "Change Language", and the layout that
// follows the texts.
#pragma once

#include <QFont>
#include <cstdint>

namespace clipmint {

class TFrmVideoToGif;
class TMenuItem;

// The window's Latin font ("Tahoma", or a sans-serif face standing in for it) in a size.
QFont TahomaFont(int points, bool bold);

// Gives the seven menu items their flags and wires the language link and the menu.
void SetUpLanguageMenu(TFrmVideoToGif& window);

// Applies language 1 ... 7: LanguageIndex, title, menu check; then, when its file exists, the
// message texts, the window texts, the fonts, the separators, the title label and the flag.
// The four lists keep their chosen positions and the clip labels keep showing the not-set text
// if they showed it.
void ApplyLanguage(TFrmVideoToGif& window, int32_t index);

// The separators follow their headings; LabelVideoSize is written with the current texts.
void AdjustSeparators(TFrmVideoToGif& window);

// Draws flag pictureIndex (0 English ... 6 Japanese) into ImageLanguage.
void ShowLanguageFlag(TFrmVideoToGif& window, int pictureIndex);

// A click on the flag or on "Change Language": the menu opens just below the flag. Nothing
// during an export.
void LabelLanguageClick(TFrmVideoToGif& window);

// The click of every language item: applies the item's language unless it is the current one.
void PM_EnglishClick(TFrmVideoToGif& window, TMenuItem* item);

}  // namespace clipmint
