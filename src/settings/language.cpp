/*
 * Serves the language table, counted words, text splitting and language detection, and reads
 * language files through TIniFile: ReadMessageTexts fills every message field from the Messages
 * section, and ReadLanguageLines hands the window section to the window, which takes each line
 * apart with ParseLanguageLine (itself built on SplitText).
 */
#include "settings/language.h"

#include <QLocale>

#include "settings/ini_file.h"

namespace clipmint {

namespace {

constexpr qsizetype kLocaleTextMax = 18;  // a buffer of 19 characters with its terminating zero

}  // namespace

// Searches the table by its Index field, not by position, so an index missing from the table falls
// back to the first row, which is English (index 1).
const TLanguageRow& LanguageRow(int32_t index) {
  for (const TLanguageRow& row : kLanguages)
    if (row.Index == index) return row;
  return kLanguages[0];
}

QString CountText(const QString& forms, int64_t count, int32_t languageIndex) {
  const TLanguageRow& row = LanguageRow(languageIndex);
  // OneForm leaves singular true, so those languages always take the first form; for a count of 0,
  // English takes the plural and French the singular.
  bool singular = true;
  switch (row.Plural) {
    case TPluralRule::OneAlone:
      singular = count == 1;
      break;
    case TPluralRule::ZeroAndOne:
      singular = count == 0 || count == 1;
      break;
    case TPluralRule::OneForm:
      break;
  }
  QStringList list;
  SplitText(forms, QStringLiteral("||"), list);
  // With forms "%1 frame||%1 frames" and a count of 1250 in English, the plural is chosen and
  // gives "1,250 frames"; empty forms give the number alone, and a single form serves for both
  // counts.
  const QString form =
      list.isEmpty() ? QStringLiteral("%1") : list.value(singular ? 0 : 1, list[0]);
  return form.arg(QLocale(row.Locale).toString(static_cast<qlonglong>(count)));
}

QString LanguageAppTitle(int32_t index) {
  return index == kChineseIndex ? QStringLiteral(u"剪薄荷 1.3.0.0")
                                : QStringLiteral("Clipmint 1.3.0.0");
}

void SplitText(const QString& text, const QString& separator, QStringList& list) {
  list.clear();
  if (separator.isEmpty()) {
    if (!text.isEmpty()) list.append(text);
    return;
  }
  qsizetype start = 0;
  // Each pass appends the piece before the next separator; "||a||" with "||" gives "" and "a", and
  // the trailing empty piece is dropped.
  for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
    list.append(text.mid(start, at - start));
    start = at + separator.size();
  }
  if (start < text.size()) list.append(text.mid(start));
}

TMessageTexts ReadMessageTexts(const QString& fileName) {
  const TIniFile ini(fileName);
  const QString section = QStringLiteral("Messages");
  TMessageTexts texts;
  for (const TMessageKey& key : kMessageKeys)
    texts.*key.Field =
        ini.ReadString(section, QString::fromLatin1(key.Key), QString::fromUtf8(key.BuiltIn));
  return texts;
}

void LoadMessages(const QString& fileName) { MessageTexts = ReadMessageTexts(fileName); }

QStringList ReadLanguageLines(const QString& fileName) {
  return TIniFile(fileName).ReadSectionValues(QString::fromLatin1(kWindowSection));
}

std::optional<TPropertyLine> ParseLanguageLine(const QString& line) {
  QStringList pieces;
  SplitText(line, QStringLiteral("="), pieces);
  // Since SplitText drops an empty remainder, "Caption=" also yields one piece and returns
  // nullopt.
  if (pieces.size() < 2) return std::nullopt;
  const QString key = pieces[0].trimmed();
  TPropertyLine out;
  const qsizetype dot = key.indexOf(QLatin1Char('.'));
  if (dot < 0) {
    out.Property = key;
  } else {
    out.Component = key.left(dot).trimmed();
    out.Property = key.mid(dot + 1).trimmed();
  }
  // The key halves are trimmed but the value is kept as written; "Button1.Caption=Open" gives
  // Button1, Caption and Open.
  out.Value = pieces[1];
  return out;
}

QString GetLocaleText(TLocaleItem item) {
  QString text;
  switch (item) {
    case TLocaleItem::EnglishLanguageName:
      text = QLocale::languageToString(QLocale::system().language());
      break;
  }
  return FitLocaleText(text);
}

QString FitLocaleText(const QString& text) {
  return text.size() > kLocaleTextMax ? QString() : text;
}

int32_t DetectLanguageFromName(const QString& englishName) {
  static const struct {
    const char* Word;
    int32_t Index;
  } kWords[] = {{"english", 1}, {"german", 3},  {"spanish", 2}, {"french", 5},
                {"italian", 4}, {"chinese", 6}, {"japan", 7}};
  const QString text = englishName.toLower();
  // Table order decides when a name holds more than one word, and "japan" also matches "japanese".
  for (const auto& w : kWords)
    if (text.contains(QLatin1String(w.Word))) return w.Index;
  return 0;
}

int32_t DetectLanguage() {
  return DetectLanguageFromName(GetLocaleText(TLocaleItem::EnglishLanguageName));
}

}  // namespace clipmint
