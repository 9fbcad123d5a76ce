/*
 * Switches the window's interface language and keeps the language menu, fonts, title, flag and
 * heading separators in step with it. SetUpLanguageMenu gives each menu item its flag and routes
 * clicks on the items, the label and the flag through the window's RunHandler into PM_EnglishClick
 * or LabelLanguageClick. ApplyLanguage stores the global LanguageIndex, loads the message texts
 * and the window texts from the language's data file, then restores the list positions and not-set
 * captions the file may have changed. After that the fonts, separators, title label and flag
 * follow. The menu's tick is always derived from LanguageIndex.
 */
#include "app/language_window.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include "app/flag_guard.h"
#include "app/frm_video_to_gif.h"
#include "app/language_apply.h"
#include "app/pictures.h"
#include "app/skin.h"
#include "settings/app_paths.h"
#include "settings/language.h"
#include "settings/message_texts.h"
#include "settings/options.h"

namespace clipmint {

namespace {

// This is both the size of ImageLanguage and of the picture drawn into it. A larger flag is cut at
// this size, and a smaller one leaves transparent margins.
constexpr QSize kFlagSize(18, 13);

// "宋体" where it is installed; otherwise a CJK font of the system, and Qt's own fallback last.
QFont SongFont(int points, bool bold) {
  QFont font;
  // The families are tried in this order. If none is installed, Qt falls back to a face that
  // matches the style hint.
  font.setFamilies({QString::fromUtf8("宋体"), QStringLiteral("SimSun"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Droid Sans Fallback")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

void CheckLanguageItem(TFrmVideoToGif& w, int32_t index) {
  // Every item is set: only the one whose objectName equals the row's MenuItem is ticked. This
  // also undoes a tick that a checkable item gave itself.
  const QString checked = QString::fromLatin1(LanguageRow(index).MenuItem);
  for (TMenuItem* item : w.LanguageItems) item->setChecked(item->objectName() == checked);
}

void SetTitle(TFrmVideoToGif& w, const QString& title) {
  QGuiApplication::setApplicationDisplayName(title);
  w.setWindowTitle(title);
}

// Sizes that follow the language: Chinese text reads best in its own font at 9 points.
void ApplyLanguageFonts(TFrmVideoToGif& w, bool chinese) {
  // The lambda chooses by language. For example, font(8, true, 10, true) gives Tahoma 8 bold, or
  // Song 10 bold for Chinese.
  auto font = [chinese](int otherPoints, bool otherBold, int chinesePoints, bool chineseBold) {
    return chinese ? SongFont(chinesePoints, chineseBold) : TahomaFont(otherPoints, otherBold);
  };
  // Only Chinese replaces the window font here; ApplyLanguage has already given the window Tahoma
  // 8.
  if (chinese) w.setFont(SongFont(9, false));
  for (QWidget* c : std::initializer_list<QWidget*>{w.LabelTitle, w.LabelLanguage})
    c->setFont(font(8, true, 10, true));
  for (QWidget* c : std::initializer_list<QWidget*>{w.BtnOpen, w.BtnSave, w.BtnHelp})
    c->setFont(font(9, true, 9, false));
  for (QWidget* c : std::initializer_list<QWidget*>{w.LabelVideo, w.LabelClip, w.LabelGif})
    c->setFont(font(10, true, 9, false));
  for (QWidget* c : std::initializer_list<QWidget*>{w.LabelWait, w.BtnCancel, w.BtnCopy,
                                                    w.BtnShowInFolder, w.BtnSetStart, w.BtnSetEnd})
    c->setFont(font(8, false, 9, false));
}

}  // namespace

QFont TahomaFont(int points, bool bold) {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

void SetUpLanguageMenu(TFrmVideoToGif& w) {
  const QList<QImage> flags = LanguageFlags();
  // Item i gets flag i of LanguageFlags, which follows the order of kLanguages.
  for (size_t i = 0; i < w.LanguageItems.size(); ++i) {
    TMenuItem* item = w.LanguageItems[i];
    item->setIcon(QIcon(QPixmap::fromImage(flags[i])));
    // The window is the connection's context, so the connection goes away with it. Each click runs
    // inside RunHandler.
    QObject::connect(item, &QAction::triggered, &w,
                     [&w, item] { w.RunHandler([&w, item] { PM_EnglishClick(w, item); }); });
  }
  QObject::connect(w.LabelLanguage, &TLabelEx::clicked, &w,
                   [&w] { w.RunHandler([&w] { LabelLanguageClick(w); }); });
  QObject::connect(w.ImageLanguage, &TImage::clicked, &w,
                   [&w] { w.RunHandler([&w] { LabelLanguageClick(w); }); });
}

void ApplyLanguage(TFrmVideoToGif& w, int32_t index) {
  // Change handlers are held until the function returns, including the early return, so setting
  // texts and positions does not fire them.
  const TFlagGuard applying = w.HoldChangeHandlers();

  LanguageIndex = index;
  // Title 1 is shown first; only Chinese replaces it, once the file has been applied.
  SetTitle(w, LanguageAppTitle(1));
  CheckLanguageItem(w, index);
  const QString file = AppPaths().DataDir + QString::fromLatin1(LanguageRow(index).FileName);
  // Without the file, only LanguageIndex, the title and the tick change; texts, fonts and flag
  // stay as they were.
  if (!QFileInfo(file).isFile()) return;

  w.setFont(TahomaFont(8, false));
  TComboBoxEx* const lists[] = {w.ComboBoxSize, w.ComboBoxSpeed, w.ComboBoxFrameCount,
                                w.ComboBoxColor};
  // The positions are read before the file replaces the item lists and are restored afterwards.
  int positions[4];
  for (int i = 0; i < 4; ++i) positions[i] = lists[i]->currentIndex();
  // The captions are compared with the old language's not-set text before LoadMessages replaces
  // it. Afterwards the old wording would no longer be recognised.
  const bool startNotSet = w.LabelStart->Caption() == MessageTexts.MS_NAStr;
  const bool endNotSet = w.LabelEnd->Caption() == MessageTexts.MS_NAStr;

  LoadMessages(file);
  ApplyLanguageFile(&w, file);

  // A new item list clears a list's choice; a shorter one may leave it without any.
  for (int i = 0; i < 4; ++i) lists[i]->setCurrentIndex(positions[i]);
  // The caption is rewritten with the not-set text of the new language.
  if (startNotSet) w.LabelStart->SetCaption(MessageTexts.MS_NAStr);
  if (endNotSet) w.LabelEnd->SetCaption(MessageTexts.MS_NAStr);

  const bool chinese = index == kChineseIndex;
  if (chinese) SetTitle(w, LanguageAppTitle(index));
  ApplyLanguageFonts(w, chinese);
  // This comes after the fonts, so the separators follow the headings as they are now drawn.
  AdjustSeparators(w);
  w.LabelTitle->SetCaption(ApplicationTitle());
  // Pictures count from 0 while languages count from 1; for example, language 7 shows picture 6.
  ShowLanguageFlag(w, index - 1);
}

void AdjustSeparators(TFrmVideoToGif& w) {
  PlaceSeparator(w.LabelVideo, w.SeparatorVideo);
  PlaceSeparator(w.LabelClip, w.SeparatorClip);
  PlaceSeparator(w.LabelGif, w.SeparatorGif);
  PlaceSeparator(w.LabelMore, w.SeparatorMore);
  // The text is rebuilt from MessageTexts, so it takes on the new language's wording.
  w.LabelVideoSize->SetCaption(
      VideoSizeText(MessageTexts, w.ShownPictureSize().Width, w.ShownPictureSize().Height));
}

void ShowLanguageFlag(TFrmVideoToGif& w, int pictureIndex) {
  QImage picture(kFlagSize, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  const QList<QImage> flags = LanguageFlags();
  // An index outside the list leaves a fully transparent flag.
  if (pictureIndex >= 0 && pictureIndex < flags.size()) {
    QPainter painter(&picture);
    painter.drawImage(0, 0, flags[pictureIndex]);
  }
  w.ImageLanguage->resize(kFlagSize);
  w.ImageLanguage->SetPicture(picture);
}

void LabelLanguageClick(TFrmVideoToGif& w) {
  if (w.State().Busy) return;
  // The menu opens one pixel left of the flag and one pixel below its bottom edge, in screen
  // coordinates.
  w.PopupMenuLanguage->popup(
      w.ImageLanguage->mapToGlobal(QPoint(-1, w.ImageLanguage->height() + 1)));
}

void PM_EnglishClick(TFrmVideoToGif& w, TMenuItem* item) {
  // A checkable item ticks or unticks itself when chosen; the tick follows LanguageIndex.
  if (!item || w.State().Busy || item->Tag() == LanguageIndex) {
    CheckLanguageItem(w, LanguageIndex);
    return;
  }
  ApplyLanguage(w, item->Tag());
}

}  // namespace clipmint
