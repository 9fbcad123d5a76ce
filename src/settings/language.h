// The seven interface languages and the reading side of their files (Languages/<Name>.isl):
// the "Messages" section becomes the MessageTexts, the "FrmVideoToGif" section a list of
// Component.Property=Value lines that the window applies by name. Also the choice of the first
// language from the system locale.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "settings/message_texts.h"

namespace clipmint {

// Which form of a counted word a language takes: the singular for 1 alone (English, German,
// Italian, Spanish), for 0 and 1 (French), or one form for every number (Chinese, Japanese).
enum class TPluralRule { OneAlone, ZeroAndOne, OneForm };

// The one list of the interface languages: the menu, the flags, the number and plural rules
// and the files all come from it.
struct TLanguageRow {
  int32_t Index;             // LanguageIndex
  const char* MenuItem;      // objectName of the pop-up menu item
  const char* MenuText;      // design text of the menu item
  const char* Flag;          // name of its flag picture
  QLocale::Language Locale;  // how numbers are written in it
  const char* FileName;      // relative to the data folder (TAppPaths::DataDir)
  TPluralRule Plural;
};

inline constexpr std::array<TLanguageRow, 7> kLanguages = {{
    {1, "PM_English", "English", "flag_en", QLocale::English, "Languages/English.isl",
     TPluralRule::OneAlone},
    {2, "PM_Spanish", "Spanish", "flag_es", QLocale::Spanish, "Languages/Spanish.isl",
     TPluralRule::OneAlone},
    {3, "PM_German", "German", "flag_de", QLocale::German, "Languages/German.isl",
     TPluralRule::OneAlone},
    {4, "PM_Italian", "Italian", "flag_it", QLocale::Italian, "Languages/Italian.isl",
     TPluralRule::OneAlone},
    {5, "PM_French", "French", "flag_fr", QLocale::French, "Languages/French.isl",
     TPluralRule::ZeroAndOne},
    {6, "PM_Chinese", "Chinese simplified", "flag_zh", QLocale::Chinese, "Languages/Chinese.isl",
     TPluralRule::OneForm},
    {7, "PM_Japanese", "Japanese", "flag_ja", QLocale::Japanese, "Languages/Japanese.isl",
     TPluralRule::OneForm},
}};
inline constexpr int32_t kChineseIndex = 6;

// The row of a language; any index outside 2 ... 7 gives the English row.
const TLanguageRow& LanguageRow(int32_t index);

// A count in words in a language: `forms` is a language file's "singular||plural" (a language
// of one form gives one), each form with %1 for the number, which is written as the language
// writes numbers ("1 frame", "1,250 frames", "0 image", "1.250 Bilder"). A missing plural form
// falls back to the first one.
QString CountText(const QString& forms, int64_t count, int32_t languageIndex);

// The application title in a language: "Clipmint 1.3.0.0", or "剪薄荷 1.3.0.0" for Chinese.
QString LanguageAppTitle(int32_t index);

// The section of a language file that addresses the main window's components.
inline constexpr const char* kWindowSection = "FrmVideoToGif";

// Clears list, then cuts text at every separator and appends the pieces in order. An empty piece
// before a separator is kept; an empty remainder after the last one is not.
void SplitText(const QString& text, const QString& separator, QStringList& list);

// The "Messages" section of a language file; keys it lacks get their built-in English texts.
TMessageTexts ReadMessageTexts(const QString& fileName);
// Reads them into MessageTexts.
void LoadMessages(const QString& fileName);

// The "FrmVideoToGif" section as "Key=Value" lines in file order.
QStringList ReadLanguageLines(const QString& fileName);

// One line of that section taken apart. Component is empty for a property of the window itself;
// Property is everything after the first dot of the key (so "Font.Name" names no property).
// Value is the text between the first and a second "=".
struct TPropertyLine {
  QString Component;
  QString Property;
  QString Value;
};
// nullopt for a line without a value, which ends the processing of the section.
std::optional<TPropertyLine> ParseLanguageLine(const QString& line);

// One text of the system's default locale, empty when it is longer than 18 characters (the
// size of the buffer it is read into) or cannot be read.
enum class TLocaleItem { EnglishLanguageName };
QString GetLocaleText(TLocaleItem item);
// The 18-character limit of GetLocaleText applied to a text.
QString FitLocaleText(const QString& text);

// The language an English language name names, 1 ... 7, or 0 for none of the seven. The first
// word found decides, in the order english, german, spanish, french, italian, chinese, japan.
int32_t DetectLanguageFromName(const QString& englishName);
// DetectLanguageFromName of the system locale's English language name.
int32_t DetectLanguage();

}  // namespace clipmint
