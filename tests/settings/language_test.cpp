/*
 * Checks the language layer: plural choice and number grouping in CountText, splitting of texts
 * and of language-file lines, and message texts with their built-in English fallbacks. It also
 * covers detecting a language from a locale name, the language table and titles, and completeness
 * checks over the shipped .isl files. Language indexes run from 1 to 7 in the table, and
 * DetectLanguageFromName gives 0 when no name matches.
 */
#include "settings/language.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSet>
#include <string>

#include "settings/ini_file.h"
#include "settings/text_files.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using test::Q;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// Each language's plural rule, and its way of writing numbers, on the shipped files' counts.
TEST(CountText, EachLanguagePicksItsFormAndWritesTheNumberItsWay) {
  const QString thin = QString(QChar(0x202f));  // French groups thousands with it
  // forms holds the singular and the plural separated by "||", and %1 becomes the count grouped in
  // the language's way. French (5) takes the singular for 0 as well as for 1, while English takes
  // the plural for 0. Languages 6 and 7 have a single form, so an extra form is ignored. When the
  // plural is missing, the only form is used for every count.
  const struct {
    int32_t language;
    const char* forms;
    int64_t count;
    QString expected;
  } cases[] = {
      {1, "%1 frame||%1 frames", 1, "1 frame"},
      {1, "%1 frame||%1 frames", 0, "0 frames"},
      {1, "%1 frame||%1 frames", 1234, "1,234 frames"},
      {3, "%1 Bild||%1 Bilder", 1, "1 Bild"},
      {3, "%1 Bild||%1 Bilder", 1234, "1.234 Bilder"},
      {5, "%1 image||%1 images", 0, "0 image"},
      {5, "%1 image||%1 images", 1, "1 image"},
      {5, "%1 image||%1 images", 2, "2 images"},
      {5, "%1 image||%1 images", 1234, "1" + thin + "234 images"},
      {6, "%1 \u5e27", 1, "1 \u5e27"},
      {7, "%1 \u30d5\u30ec\u30fc\u30e0", 2, "2 \u30d5\u30ec\u30fc\u30e0"},
      // A file without the plural form, or with more forms than its language uses.
      {1, "%1 frame", 5, "5 frame"},
      {6, "%1 a||%1 b", 5, "5 a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CountText(QString::fromUtf8(c.forms), c.count, c.language), c.expected)
        << c.language << " " << c.forms << " " << c.count;
}

TEST(SplitText, KeepsLeadingAndInnerEmptyPiecesButNoTrailingOne) {
  // A separator at the very end yields no empty piece, but leading and inner ones do. "a|||b"
  // splits at the first pair, leaving "|b". "||" alone gives one empty piece.
  const struct {
    const char* text;
    const char* sep;
    QStringList pieces;
  } cases[] = {
      {"", "||", {}},
      {"a", "||", {"a"}},
      {"a||b||c", "||", {"a", "b", "c"}},
      {"a||b||", "||", {"a", "b"}},
      {"||a", "||", {"", "a"}},
      {"a||||b", "||", {"a", "", "b"}},
      {"||", "||", {""}},
      {"a|b", "||", {"a|b"}},
      {"a|||b", "||", {"a", "|b"}},
      {"Key=", "=", {"Key"}},
      {"Key=a=b", "=", {"Key", "a", "b"}},
  };
  // The list starts out holding "stale" to show that SplitText replaces its output rather than
  // appending to it. The same list is reused across all the cases.
  QStringList list{"stale"};
  for (const auto& c : cases) {
    SplitText(QString::fromUtf8(c.text), QString::fromUtf8(c.sep), list);
    EXPECT_EQ(list, c.pieces) << c.text;
  }
}

TEST(ParseLanguageLine, SplitsComponentPropertyAndValue) {
  // The component is the text before the first dot, and the property is the rest up to '='. Both
  // are trimmed, and a line with no component or a leading dot gets an empty component. The value
  // is taken up to any second '=' and keeps its blanks, as "A " and " x " show.
  const struct {
    const char* line;
    const char* component;
    const char* property;
    const char* value;
  } cases[] = {
      {"BtnOpen.Caption=Öffnen", "BtnOpen", "Caption", "Öffnen"},
      {" btnopen . caption =x", "btnopen", "caption", "x"},
      {"Caption=Window", "", "Caption", "Window"},
      {".Caption=Window", "", "Caption", "Window"},
      {"LabelGif.Font.Name=Arial", "LabelGif", "Font.Name", "Arial"},
      {"LabelGif.Caption=A = B", "LabelGif", "Caption", "A "},
      {"LabelGif.Caption= x ", "LabelGif", "Caption", " x "},
  };
  for (const auto& c : cases) {
    const auto line = ParseLanguageLine(QString::fromUtf8(c.line));
    ASSERT_TRUE(line) << c.line;
    EXPECT_EQ(line->Component, QString::fromUtf8(c.component)) << c.line;
    EXPECT_EQ(line->Property, QString::fromUtf8(c.property)) << c.line;
    EXPECT_EQ(line->Value, QString::fromUtf8(c.value)) << c.line;
  }
  // An empty value, or no '=' at all, yields no line.
  EXPECT_FALSE(ParseLanguageLine("BtnHelp.Caption="));
  EXPECT_FALSE(ParseLanguageLine("BtnHelp.Caption"));
}

TEST(LanguageFile, MessagesFallBackToTheBuiltInTexts) {
  TempDir dir;
  WriteText(dir / "x.isl",
            "\xEF\xBB\xBF[messages]\nMS_Error = Fehler \nms_nastr=k. A.\nMS_ReadyStr=Bereit\n"
            "MS_InfoCancel=\n");
  // Keys match without regard to case and values are trimmed. An empty value in the file stays
  // empty instead of falling back. Keys the file lacks keep their built-in English text.
  const TMessageTexts t = ReadMessageTexts(Q(dir / "x.isl"));
  EXPECT_EQ(t.MS_Error, "Fehler");
  EXPECT_EQ(t.MS_NAStr, "k. A.");
  EXPECT_EQ(t.MS_InfoCancel, "");
  EXPECT_EQ(t.MS_ErrorLib, "Can not load library!");
  EXPECT_EQ(t.MS_VideoWidth, "Frame Width");
  EXPECT_EQ(t.MS_VideoHeight, "Frame Height");
  EXPECT_EQ(t.MS_Info, "Information");

  const TMessageTexts builtIn = BuiltInMessageTexts();
  // A missing file gives the built-in texts throughout.
  EXPECT_EQ(ReadMessageTexts(Q(dir / "missing.isl")).MS_Error, builtIn.MS_Error);
  // A size of -1 is written with the N/A text, and the width and height parts are joined by six
  // spaces.
  EXPECT_EQ(VideoSizeText(builtIn, -1, -1), "Frame Width: N/A      Frame Height: N/A");
  EXPECT_EQ(VideoSizeText(builtIn, 640, 480), "Frame Width: 640      Frame Height: 480");
  // With empty texts, only the colons and spaces remain: ": " plus the six spaces plus ": ".
  EXPECT_EQ(VideoSizeText(TMessageTexts{}, -1, -1), ":       : ");
}

TEST(LanguageFile, WindowSectionLinesInFileOrder) {
  TempDir dir;
  WriteText(dir / "x.isl",
            "[Messages]\nMS_Error=E\n[frmvideotogif]\nBtnOpen.Caption = Open it \nno equals\n"
            "; comment=1\nBtnHelp.Caption=\nLabelGif.Caption=a=b\n[Other]\nBtnSave.Caption=x\n");
  // Only the window section is read, and its name matches whatever its case. Lines without '=' and
  // comment lines are skipped. Name and value are trimmed around the first '=', while an empty
  // value and any later '=' are kept. Lines after the next section header are ignored.
  EXPECT_EQ(ReadLanguageLines(Q(dir / "x.isl")),
            (QStringList{"BtnOpen.Caption=Open it", "BtnHelp.Caption=", "LabelGif.Caption=a=b"}));
  EXPECT_TRUE(ReadLanguageLines(Q(dir / "missing.isl")).isEmpty());
}

// Names match without regard to case, and words are tested in a fixed order. English comes before
// German and French before Italian, so the earlier word in that order wins whatever its place in
// the name. These cases show that FitLocaleText lets an 18-character name through, while names of
// 19 or 20 characters detect nothing.
TEST(DetectLanguage, DecidesByTheFirstWordFound) {
  const struct {
    const char* name;
    int32_t index;
  } cases[] = {
      {"English", 1},
      {"Spanish", 2},
      {"German", 3},
      {"Italian", 4},
      {"French", 5},
      {"Chinese", 6},
      {"Japanese", 7},
      {"Swiss German", 3},
      {"CHINESE", 6},
      {"Dutch", 0},
      {"", 0},
      {"German English", 1},  // "english" is tested first
      {"French Italian", 5},
      {"Chinese (Simplified)", 0},  // 20 characters do not fit the locale buffer
      {"Chinese Simplified1", 0},   // 19 characters
      {"Chinese Simplified", 6},    // 18 characters
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectLanguageFromName(FitLocaleText(QString::fromUtf8(c.name))), c.index) << c.name;
}

TEST(Languages, TableAndTitles) {
  EXPECT_EQ(LanguageRow(3).MenuItem, std::string("PM_German"));
  EXPECT_EQ(LanguageRow(6).FileName, std::string("Languages/Chinese.isl"));
  // Any index outside 1..7 falls back to the row of index 1.
  for (int32_t outside : {0, 8, -1, 1000}) EXPECT_EQ(LanguageRow(outside).Index, 1) << outside;
  // Row 6 has a title of its own, while German uses the plain program title.
  EXPECT_EQ(LanguageAppTitle(6), QString::fromUtf8("剪薄荷 1.3.0.0"));
  EXPECT_EQ(LanguageAppTitle(3), "Clipmint 1.3.0.0");
}

// The shipped files: every line of the window section has a value (so applying never stops
// early), and each file translates every text the English file sets and every message.
TEST(LanguageFiles, EachIsCompleteAndReadable) {
  // FileName is "Languages/<name>.isl". Taking the part after the first slash looks the file up
  // under languages/ in the source tree.
  const QString dir = QString::fromUtf8(CLIPMINT_SOURCE_DIR) + "/languages/";
  // Collects the lower-cased component.property names of the translatable properties: caption,
  // hint, items and filter. It also reports every window-section line that fails to parse.
  auto textKeys = [](const QString& file) {
    QSet<QString> keys;
    for (const QString& line : ReadLanguageLines(file)) {
      const auto parsed = ParseLanguageLine(line);
      EXPECT_TRUE(parsed) << file.toStdString() << ": " << line.toStdString();
      if (!parsed) continue;
      const QString p = parsed->Property.toLower();
      if (p == "caption" || p == "hint" || p == "items" || p == "filter")
        keys.insert((parsed->Component + '.' + parsed->Property).toLower());
    }
    return keys;
  };
  // Room a file makes for its texts must be given back by every other file, or the layout
  // would depend on the language chosen before.
  auto layoutKeys = [](const QString& file) {
    QSet<QString> keys;
    for (const QString& line : ReadLanguageLines(file)) {
      const auto parsed = ParseLanguageLine(line);
      if (!parsed) continue;
      const QString p = parsed->Property.toLower();
      if (p == "left" || p == "top" || p == "width" || p == "height")
        keys.insert((parsed->Component + '.' + parsed->Property).toLower());
    }
    return keys;
  };
  // layout is the union of every file's position and size names, and each file must set all of
  // them.
  QSet<QString> layout;
  for (const TLanguageRow& row : kLanguages)
    layout += layoutKeys(dir + QString::fromLatin1(row.FileName).section(QLatin1Char('/'), 1));
  for (const TLanguageRow& row : kLanguages) {
    const QSet<QString> keys =
        layoutKeys(dir + QString::fromLatin1(row.FileName).section(QLatin1Char('/'), 1));
    for (const QString& key : layout)
      EXPECT_TRUE(keys.contains(key)) << row.FileName << " lacks " << key.toStdString();
  }
  const QSet<QString> english = textKeys(dir + "English.isl");
  // At least 35 texts must exist, so that an English file read as nearly empty cannot make the
  // per-file check pass with nothing to compare.
  EXPECT_GE(english.size(), 35);
  for (const TLanguageRow& row : kLanguages) {
    const QString file = dir + QString::fromLatin1(row.FileName).section(QLatin1Char('/'), 1);
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    const QSet<QString> keys = textKeys(file);
    for (const QString& key : english)
      EXPECT_TRUE(keys.contains(key)) << row.FileName << " lacks " << key.toStdString();
    // Every message is in the file, none left to the built-in English by accident.
    const TIniFile ini(file);
    for (const TMessageKey& key : kMessageKeys) {
      // Value gives an empty optional for an absent key. An absent key and an empty value both
      // count as missing.
      const auto value = ini.Value("Messages", key.Key);
      EXPECT_TRUE(value && !value->isEmpty()) << row.FileName << " " << key.Key;
    }
  }
}

}  // namespace
}  // namespace clipmint
