// The interface languages on a small tree of controls and on the real window: properties set by
// name, the seven shipped files applied in full, the lists and labels that must survive a
// change, fonts and titles, the menu, the options that survive a restart, and texts that fit.
#include "settings/language.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "app/controls.h"
#include "app/estimate_label.h"
#include "app/export_messages.h"
#include "app/frm_video_to_gif.h"
#include "app/language_apply.h"
#include "app/language_window.h"
#include "app/options_window.h"
#include "app/progress_box.h"
#include "settings/ini_file.h"
#include "settings/message_texts.h"
#include "settings/options.h"
#include "video/video_rules.h"

using namespace clipmint;

namespace {

class TRecordingDialogs final : public TWindowDialogs {
 public:
  explicit TRecordingDialogs(QStringList* errors) : errors_(errors) {}
  QString AskOpenFile(QWidget*, TFileDialogProxy&) override { return {}; }
  QString AskSaveFile(QWidget*, TFileDialogProxy&) override { return {}; }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    errors_->append(title + QLatin1Char('|') + text);
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }

 private:
  QStringList* errors_;
};

std::unique_ptr<TFrmVideoToGif> NewWindow(QStringList* errors = nullptr) {
  static QStringList ignored;
  return std::make_unique<TFrmVideoToGif>(
      TDecoderFactory{}, std::make_unique<TRecordingDialogs>(errors ? errors : &ignored));
}

void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QString ShippedLanguageFile(int index) {
  return GetAppDir() + QString::fromLatin1(LanguageRow(index).FileName);
}

// The declared or dynamic property of that name, found as the language files find it.
QVariant PropertyOf(QObject* object, const QString& name) {
  const QMetaObject* meta = object->metaObject();
  for (int i = meta->propertyCount() - 1; i >= 0; --i)
    if (meta->property(i).isWritable() &&
        QLatin1String(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
      return meta->property(i).read(object);
  return {};
}

// Texts that do not fit their control, and controls that run into a neighbour or out of their
// parent, in the window as it is now.
QStringList LayoutProblems(TFrmVideoToGif& w) {
  QStringList problems;
  auto check = [&](bool ok, QWidget* widget, const QString& what, int need = 0) {
    if (!ok)
      problems << QStringLiteral("%1: %2 (needs %3, has %4)")
                      .arg(widget->objectName(), what)
                      .arg(need)
                      .arg(widget->width());
  };
  const QList<QWidget*> all = w.findChildren<QWidget*>();
  for (QWidget* c : all) {
    const QString name = c->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !c->parentWidget()) continue;
    const QFontMetrics fm = c->fontMetrics();
    if (auto* b = qobject_cast<TBitmapButton*>(c); b && !b->Caption().isEmpty()) {
      // Measured as painted: a button may draw its caption in bold whatever its font says.
      QFont bold = b->font();
      bold.setBold(true);
      const int need = std::max(fm.horizontalAdvance(b->Caption()),
                                QFontMetrics(bold).horizontalAdvance(b->Caption())) +
                       8;
      check(need <= b->width(), c, b->Caption(), need);
    }
    if (auto* l = qobject_cast<TLabelEx*>(c); l && !l->Caption().isEmpty()) {
      if (l->wordWrap()) {
        const QRect needed = fm.boundingRect(QRect(0, 0, l->width(), 10000),
                                             Qt::TextWordWrap | int(l->alignment()), l->Caption());
        check(needed.width() <= l->width() && needed.height() <= l->height(), c, l->Caption(),
              needed.height());
      } else {
        check(fm.horizontalAdvance(l->Caption()) <= l->width(), c, l->Caption());
      }
    }
    if (auto* box = qobject_cast<TCheckBoxEx*>(c))
      check(box->sizeHint().width() <= box->width(), c, box->text());
    if (auto* combo = qobject_cast<TComboBoxEx*>(c))
      check(combo->sizeHint().width() <= combo->width(), c, combo->Items().join('|'),
            combo->sizeHint().width());
    if (auto* group = qobject_cast<TRadioGroup*>(c))
      for (int i = 0; i < group->Items().size(); ++i)
        if (QRadioButton* r = group->Button(i))
          check(r->x() + r->sizeHint().width() <= group->width() - 2, c, r->text(),
                r->x() + r->sizeHint().width() + 2);
    // Inside the parent, side to side.
    if (name != QLatin1String("LabelFormTop") && name != QLatin1String("ImageBk"))
      check(c->x() >= 0 && c->x() + c->width() <= c->parentWidget()->width(), c, "outside");
  }
  // No two controls with text overlap (separators adjoin their headings by design); a control
  // hidden in its own right (the notice that takes the progress box's place) is not on screen.
  QList<QWidget*> texts;
  for (QWidget* c : all)
    if (qobject_cast<TLabelEx*>(c) || qobject_cast<TBitmapButton*>(c) ||
        qobject_cast<TComboBoxEx*>(c) || qobject_cast<TSpinEditEx*>(c) ||
        qobject_cast<TCheckBoxEx*>(c) || qobject_cast<TRadioGroup*>(c) ||
        c->objectName() == QLatin1String("ImageLanguage"))
      if (c->objectName() != QLatin1String("LabelFormTop") && !c->objectName().isEmpty() &&
          !c->isHidden())
        texts << c;
  for (int i = 0; i < texts.size(); ++i)
    for (int j = i + 1; j < texts.size(); ++j)
      if (texts[i]->parentWidget() == texts[j]->parentWidget() &&
          texts[i]->geometry().intersects(texts[j]->geometry()))
        problems << QStringLiteral("%1 %2 overlaps %3 %4")
                        .arg(texts[i]->objectName())
                        .arg(QDebug::toString(texts[i]->geometry()))
                        .arg(texts[j]->objectName())
                        .arg(QDebug::toString(texts[j]->geometry()));
  return problems;
}

// The window's composed texts at their longest realistic values, in the language in force: a
// 10-digit size, 4-digit frame counts, an 8K video, a camera's long file name. Each is put on
// its control and measured there as LayoutProblems measures any text; the notice, which wraps,
// must show all its lines.
QStringList LongestTextProblems(TFrmVideoToGif& w) {
  QStringList problems;
  // The widest size the SI rule writes for 10 digits or fewer.
  int64_t widest = 0;
  const QFontMetrics estimateMetrics = w.LabelGifEstimate->fontMetrics();
  for (int64_t bytes :
       {int64_t{9'999'999'999}, int64_t{999'949'999}, int64_t{99'949'999}, int64_t{999'949}})
    if (estimateMetrics.horizontalAdvance(WindowByteSize(bytes)) >
        estimateMetrics.horizontalAdvance(WindowByteSize(widest)))
      widest = bytes;
  const QString size = WindowByteSize(widest);
  const int frames = 9999;
  w.LabelGifEstimate->SetCaption(w.LabelGifEstimate->Format().arg(size, WindowFrameCount(frames)));
  problems << LayoutProblems(w);
  // Under a size limit the estimate names the limit too, both at their widest.
  w.LabelGifEstimate->SetCaption(w.LabelGifEstimate->LimitFormat().arg(size, size));
  w.LabelVideoSize->SetCaption(VideoSizeText(MessageTexts, 7680, 4320));
  w.PanelState->show();
  w.LabelProgress->SetCaption(ProgressText(MessageTexts, 100, frames));
  problems << LayoutProblems(w);
  w.PanelState->hide();

  const QString name = QStringLiteral("VID_20241231_235959_HDR.gif");
  TExportPreparation memory;
  memory.Refusal = TSizeRefusal::Memory;
  memory.Params.OutWidth = memory.Params.OutHeight = 65535;
  memory.NeedMiB = 999'999;
  memory.LimitMiB = 4096;
  TExportPreparation impossible = memory;
  impossible.Refusal = TSizeRefusal::Impossible;
  impossible.Params.OutWidth = 99999;
  const QStringList notices = {
      ResultTitle(MessageTexts, name, false) + '\n' + ResultDetail(MessageTexts, frames, widest),
      ResultTitle(MessageTexts, name, true) + '\n' + ResultDetail(MessageTexts, frames, widest),
      ResultTitle(MessageTexts, name, false) + '\n' + ResultDetail(MessageTexts, frames, widest) +
          '\n' + MessageTexts.MS_RoundedToEven.arg(9998).arg(9998),
      ResultTitle(MessageTexts, name, false) + '\n' + ResultDetail(MessageTexts, frames, widest) +
          '\n' + MessageTexts.MS_Fitted.arg(size).arg(9999).arg(9999).arg(256).arg(10).arg(100),
      ResultTitle(MessageTexts, name, false) + '\n' + ResultDetail(MessageTexts, frames, widest) +
          '\n' + MessageTexts.MS_FitWithin.arg(size),
      MessageTexts.MS_FitTooLarge.arg(size),
      MessageTexts.MS_NoH264Encoder,
      MessageTexts.MS_NotVideo.arg(name) + '\n' + MessageTexts.MS_RefusedUnreadable,
      MessageTexts.MS_NoClip,
      SizeRefusalText(MessageTexts, memory),
      SizeRefusalText(MessageTexts, impossible),
      MessageTexts.MS_SaveNotFile.arg(name),
      MessageTexts.MS_PlayShortened.arg(QString::fromStdString(FormatTime(359999999999))),
  };
  TLabelEx* notice = w.LabelNotice;
  for (const QString& text : notices) {
    const QRect needed = notice->fontMetrics().boundingRect(
        QRect(0, 0, notice->width(), 10000), Qt::TextWordWrap | Qt::AlignHCenter, text);
    if (needed.height() > notice->height() || needed.width() > notice->width())
      problems << QStringLiteral("LabelNotice: %1 (needs %2 x %3, has %4 x %5)")
                      .arg(text)
                      .arg(needed.width())
                      .arg(needed.height())
                      .arg(notice->width())
                      .arg(notice->height());
  }
  return problems;
}

// What a user sees of every named control: place, size, font and text.
QStringList Snapshot(TFrmVideoToGif& w) {
  QStringList out;
  for (QWidget* c : w.findChildren<QWidget*>()) {
    if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_"))) continue;
    QString text = PropertyOf(c, "Caption").toString();
    text += PropertyOf(c, "Items").toStringList().join('|');
    out << QStringLiteral("%1 %2 %3 %4")
               .arg(c->objectName(), QDebug::toString(c->geometry()), c->font().toString(), text);
  }
  return out;
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SetOptionsFileForTesting(QString());
    MessageTexts = TMessageTexts{};
  }

  // Names without regard to case, texts, string lists and integers set; nested names, unknown
  // names and other kinds skipped; a line without a value ends the section.
  void propertiesByNameOnATree() {
    QWidget root;
    root.setProperty("Caption", QString("design"));
    auto* open = new TBitmapButton(&root);
    open->setObjectName("BtnOpen");
    auto* help = new TBitmapButton(&root);
    help->setObjectName("BtnHelp");
    help->SetCaption("Help");
    auto* save = new TBitmapButton(&root);
    save->setObjectName("BtnSave");
    save->SetCaption("Save");
    auto* label = new TLabelEx(&root);
    label->setObjectName("LabelGif");
    auto* group = new TRadioGroup(&root);
    group->setObjectName("RadioGroupResize");
    group->SetItems({"Stretch", "Fit", "Cut"});
    group->SetItemIndex(2);
    auto* menu = new QMenu(&root);
    auto* item = new TMenuItem(menu);
    item->setObjectName("PM_German");
    auto* plain = new QObject(&root);
    plain->setObjectName("Plain");
    plain->setProperty("Names", QStringList{"x"});
    plain->setProperty("Count", 1);
    plain->setProperty("Flag", true);

    QTemporaryDir dir;
    const QString file = dir.filePath("x.isl");
    WriteFile(file,
              "[FrmVideoToGif]\n"
              "btnopen.CAPTION = \xc3\x96"
              "ffnen\n"
              "BtnOpen.Font.Name=Arial\n"
              "Unknown.Caption=x\n"
              "BtnOpen.NoSuch=1\n"
              "BtnOpen.Enabled=0\n"
              "LabelGif.Caption=A = B\n"
              "LabelGif.Left=$28\n"
              "LabelGif.width=0x50\n"
              "RadioGroupResize.Items=Strecken||Einpassen\n"
              "PM_German.Caption=Deutsch\n"
              "Plain.names=a||b||\n"
              "Plain.Count=-7\n"
              "Plain.Flag=0\n"
              "Caption=Fenster\n"
              "no value line\n"
              "BtnHelp.Caption=\n"
              "BtnSave.Caption=never\n");
    ApplyLanguageFile(&root, file);
    QCOMPARE(open->Caption(), QString::fromUtf8("Öffnen"));
    QVERIFY(open->isEnabled());
    QCOMPARE(label->Caption(), QString("A "));
    QCOMPARE(label->x(), 40);
    QCOMPARE(label->width(), 80);
    QCOMPARE(group->Items(), QStringList({"Strecken", "Einpassen"}));
    QCOMPARE(group->ItemIndex(), 1);
    QCOMPARE(item->text(), QString("Deutsch"));
    QCOMPARE(plain->property("Names").toStringList(), QStringList({"a", "b"}));
    QCOMPARE(plain->property("Count").toInt(), -7);
    QCOMPARE(plain->property("Flag").toBool(), true);
    QCOMPARE(root.property("Caption").toString(), QString("Fenster"));
    QCOMPARE(help->Caption(), QString("Help"));
    QCOMPARE(save->Caption(), QString("Save"));

    // A text for an integer ends the section as well.
    WriteFile(file, "[FrmVideoToGif]\nLabelGif.Top=high\nBtnSave.Caption=never\n");
    ApplyLanguageFile(&root, file);
    QCOMPARE(save->Caption(), QString("Save"));
    QCOMPARE(FindComponent(&root, "pm_german"), item);
    QCOMPARE(FindComponent(&root, "nothing"), nullptr);
  }

  // Each shipped file runs to its last line on the real window: every line names a component
  // and property that exist, and each ends with the value the file gives it.
  void everyLanguageAppliesCompletely() {
    auto w = NewWindow();
    for (const TLanguageRow& row : kLanguages) {
      ApplyLanguage(*w, row.Index);
      QCOMPARE(LanguageIndex, row.Index);
      const QStringList lines = ReadLanguageLines(ShippedLanguageFile(row.Index));
      QVERIFY2(lines.size() > 30, row.FileName);
      for (const QString& text : lines) {
        const auto line = ParseLanguageLine(text);
        QVERIFY2(line, qPrintable(text));
        QObject* target =
            line->Component.isEmpty() ? w.get() : FindComponent(w.get(), line->Component);
        QVERIFY2(target, qPrintable(text));
        const QVariant value = PropertyOf(target, line->Property);
        QVERIFY2(value.isValid(), qPrintable(text));
        if (value.metaType().id() == QMetaType::QStringList) {
          QStringList items;
          SplitText(line->Value, "||", items);
          QCOMPARE(value.toStringList(), items);
        } else if (value.metaType().id() == QMetaType::Int) {
          QCOMPARE(value.toInt(), *ParseProfileInteger(line->Value));
        } else {
          QCOMPARE(value.toString(), line->Value);
        }
      }
      QCOMPARE(MessageTexts.MS_NAStr,
               TIniFile(ShippedLanguageFile(row.Index)).ReadString("Messages", "MS_NAStr", ""));
    }
  }

  // Options.ini and the export keep positions: every translation lists the design's choices one
  // for one, so a position means the same in every language.
  void everyLanguageListsTheSameChoices() {
    auto w = NewWindow();
    for (const TLanguageRow& row : kLanguages) {
      ApplyLanguage(*w, row.Index);
      for (const auto& [combo, list] :
           {std::pair{w->ComboBoxSize, kSizeChoice}, std::pair{w->ComboBoxSpeed, kSpeedChoice},
            std::pair{w->ComboBoxFrameCount, kFrameCountChoice},
            std::pair{w->ComboBoxColor, kColorChoice}})
        QVERIFY2(combo->count() == list.Count(),
                 qPrintable(QString(row.FileName) + ": " + combo->objectName()));
      QCOMPARE(w->RadioGroupResize->Items().size(), kResizeChoice.Count());
    }
    ApplyLanguage(*w, 1);
  }

  void listsKeepTheirPlaceAndNotSetLabelsFollow() {
    auto w = NewWindow();
    QCOMPARE(LanguageIndex, 1);
    QCOMPARE(w->LabelStart->Caption(), QString("N/A"));
    w->ComboBoxSize->setCurrentIndex(5);
    w->ComboBoxSpeed->setCurrentIndex(12);
    w->ComboBoxFrameCount->setCurrentIndex(0);
    w->ComboBoxColor->setCurrentIndex(6);
    w->RadioGroupResize->SetItemIndex(2);
    ApplyLanguage(*w, 3);
    QCOMPARE(w->ComboBoxSize->currentIndex(), 5);
    QCOMPARE(w->ComboBoxSpeed->currentIndex(), 12);
    QCOMPARE(w->ComboBoxFrameCount->currentIndex(), 0);
    QCOMPARE(w->ComboBoxColor->currentIndex(), 6);
    QCOMPARE(w->RadioGroupResize->ItemIndex(), 2);
    QCOMPARE(w->ComboBoxColor->currentText(), QString("256 Farben"));
    QCOMPARE(w->LabelStart->Caption(), QString("k. A."));
    QCOMPARE(w->LabelEnd->Caption(), QString("k. A."));
    QCOMPARE(w->LabelVideoSize->Caption(),
             QString::fromUtf8("Bildbreite: k. A.      Bildhöhe: k. A."));
    QVERIFY(!w->State().Applying);

    // A marked clip keeps its times.
    w->LabelStart->SetCaption("00:00:01.000");
    ApplyLanguage(*w, 5);
    QCOMPARE(w->LabelStart->Caption(), QString("00:00:01.000"));
    QCOMPARE(w->LabelEnd->Caption(), QString("N/D"));
  }

  // A language file of the user's own: a shorter list leaves no choice, a caption it lacks
  // keeps the previous language's text, a missing file changes only index, title and tick.
  void ownAndMissingLanguageFiles() {
    auto w = NewWindow();
    ApplyLanguage(*w, 3);
    const QString german = w->BtnHelp->Caption();
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Languages"));
    WriteFile(dir.filePath("Languages/English.isl"),
              "[FrmVideoToGif]\nComboBoxSpeed.Items=a||b||c||d||e\nBtnOpen.Caption=Open\n");
    const QString appDir = AppDir;
    AppDir = dir.path() + '/';
    ApplyLanguage(*w, 1);
    QCOMPARE(w->ComboBoxSpeed->count(), 5);
    QCOMPARE(w->ComboBoxSpeed->currentIndex(), -1);
    QCOMPARE(w->BtnHelp->Caption(), german);
    QCOMPARE(MessageTexts.MS_NAStr, QString("N/A"));  // no Messages section: built-in texts

    ApplyLanguage(*w, 6);  // no Chinese.isl here
    QCOMPARE(LanguageIndex, 6);
    QVERIFY(w->findChild<TMenuItem*>("PM_Chinese")->isChecked());
    QVERIFY(!w->findChild<TMenuItem*>("PM_English")->isChecked());
    QCOMPARE(ApplicationTitle(), QString("Clipmint 1.3.0.0"));
    QCOMPARE(w->BtnOpen->Caption(), QString("Open"));
    AppDir = appDir;
  }

  void chineseFontsAndTitle() {
    auto w = NewWindow();
    ApplyLanguage(*w, 6);
    QCOMPARE(ApplicationTitle(), QString::fromUtf8("剪薄荷 1.3.0.0"));
    QCOMPARE(w->LabelTitle->Caption(), QString::fromUtf8("剪薄荷 1.3.0.0"));
    QCOMPARE(w->windowTitle(), QString::fromUtf8("剪薄荷 1.3.0.0"));
    QCOMPARE(w->LabelVideo->font().pointSize(), 9);
    QVERIFY(!w->LabelVideo->font().bold());
    QVERIFY(!w->BtnOpen->font().bold());
    QCOMPARE(w->BtnOpen->font().pointSize(), 9);
    QCOMPARE(w->LabelTitle->font().pointSize(), 10);
    QCOMPARE(w->font().pointSize(), 9);
    // The Chinese texts are drawn by a font that has them.
    QVERIFY(QFontMetrics(w->LabelClip->font()).inFont(w->LabelClip->Caption().front()));
    ApplyLanguage(*w, 2);
    QCOMPARE(ApplicationTitle(), QString("Clipmint 1.3.0.0"));
    QCOMPARE(w->LabelTitle->Caption(), QString("Clipmint 1.3.0.0"));
    QCOMPARE(w->LabelVideo->font().pointSize(), 10);
    QVERIFY(w->LabelVideo->font().bold());
    QVERIFY(w->BtnOpen->font().bold());
    QCOMPARE(w->font().pointSize(), 8);
    // The separators follow the wider headings and still end at 422.
    for (auto [label, separator] : {std::pair{w->LabelVideo, w->SeparatorVideo},
                                    {w->LabelClip, w->SeparatorClip},
                                    {w->LabelGif, w->SeparatorGif}}) {
      QCOMPARE(separator->x(), label->x() + label->width());
      QCOMPARE(separator->x() + separator->width(), 422);
    }
  }

  void menuAndFlag() {
    auto w = NewWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QImage englishFlag = w->ImageLanguage->Picture();
    QCOMPARE(englishFlag.size(), QSize(18, 13));
    for (QAction* a : w->PopupMenuLanguage->actions()) QVERIFY(!a->icon().isNull());

    w->BeginExport();
    LabelLanguageClick(*w);
    QVERIFY(!w->PopupMenuLanguage->isVisible());
    w->findChild<TMenuItem*>("PM_German")->trigger();
    QCOMPARE(LanguageIndex, 1);
    QVERIFY(w->findChild<TMenuItem*>("PM_English")->isChecked());
    w->EndExport();

    LabelLanguageClick(*w);
    QVERIFY(w->PopupMenuLanguage->isVisible());
    QCOMPARE(w->PopupMenuLanguage->pos(),
             w->ImageLanguage->mapToGlobal(QPoint(-1, w->ImageLanguage->height() + 1)));
    w->PopupMenuLanguage->hide();

    w->findChild<TMenuItem*>("PM_German")->trigger();
    QCOMPARE(LanguageIndex, 3);
    QCOMPARE(w->BtnOpen->Caption(), QString::fromUtf8("Öffnen"));
    QVERIFY(w->ImageLanguage->Picture() != englishFlag);
    w->findChild<TMenuItem*>("PM_German")
        ->trigger();  // the current language again: stays chosen and ticked
    QCOMPARE(LanguageIndex, 3);
    QVERIFY(w->findChild<TMenuItem*>("PM_German")->isChecked());
  }

  void optionsSurviveARestart() {
    QTemporaryDir dir;
    const QString file = dir.filePath("Options.ini");
    SetOptionsFileForTesting(file);
    {
      auto w = NewWindow();
      QCOMPARE(w->ComboBoxSize->currentIndex(), 4);
      QCOMPARE(w->ComboBoxSpeed->currentIndex(), 5);
      QCOMPARE(w->ComboBoxFrameCount->currentIndex(), 3);
      QCOMPARE(w->ComboBoxColor->currentIndex(), 4);
      QCOMPARE(w->RadioGroupResize->ItemIndex(), 0);
      QVERIFY(w->LabelGifLoop->isChecked());
      w->findChild<TMenuItem*>("PM_German")->trigger();
      w->ComboBoxSize->setCurrentIndex(5);
      w->SpinEditWidth->setValue(320);
      w->SpinEditHeight->setValue(240);
      w->LabelGifLoop->setChecked(false);
    }
    const TIniFile ini(file);
    QCOMPARE(ini.ReadInteger("LANGUAGE", "Default", 0), 3);
    QCOMPARE(ini.ReadInteger("GIF", "Size", 0), 5);
    QCOMPARE(ini.ReadInteger("GIF", "Width", 0), 320);
    QCOMPARE(ini.ReadInteger("GIF", "Height", 0), 240);
    auto w = NewWindow();
    QCOMPARE(LanguageIndex, 3);
    QCOMPARE(w->BtnOpen->Caption(), QString::fromUtf8("Öffnen"));
    QCOMPARE(w->ComboBoxSize->currentIndex(), 5);
    QCOMPARE(w->SpinEditWidth->value(), 320);
    QVERIFY(!w->LabelGifLoop->isChecked());
  }

  // Each stored choice lands in its own control and comes back from it unchanged.
  void everyOptionGoesToItsControlAndBack() {
    auto w = NewWindow();
    const int32_t language = LanguageIndex;
    const TOptions stored{.Gif = {.SizeIndex = 5,
                                  .SpeedIndex = 12,
                                  .FrameCountIndex = 0,
                                  .ColorIndex = 6,
                                  .ResizeIndex = 2,
                                  .Loop = false,
                                  .CustomWidth = 321,
                                  .CustomHeight = 123,
                                  .BestQuality = true},
                          .Language = language,
                          .LastOpenFolder = "/videos",
                          .LastSaveFolder = "/gifs"};
    OptionsToControls(*w, stored);
    QCOMPARE(OptionsFromControls(*w), stored);
    QCOMPARE(w->SpinEditWidth->value(), 321);
    QCOMPARE(w->RadioGroupResize->ItemIndex(), 2);
    QCOMPARE(w->GifControls().SizeIndex, kSizeCustomIndex);
    QCOMPARE(w->GifControls().CustomHeight, 123);
    QVERIFY(w->CheckBoxBestQuality->isChecked());
  }

  void unwritableOptionsShowTheErrorAndShutDownGoesOn() {
    QTemporaryDir dir;
    const QString file = dir.filePath("Options.ini");
    QVERIFY(QDir().mkdir(file));  // a folder in its place cannot be replaced, even by root
    SetOptionsFileForTesting(file);
    QStringList errors;
    NewWindow(&errors).reset();
    QCOMPARE(errors, QStringList{"Clipmint 1.3.0.0|Unable to write to " + file + "."});
  }

  // Options.ini that is a FIFO or a link to /dev/zero: the window starts at once with the
  // defaults, and shutting down reports the name as unwritable instead of replacing it.
  void optionsThatAreNoFileGiveTheDefaults() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini");
    const QString zero = dir.filePath("zero.ini");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QVERIFY(QFile::link("/dev/zero", zero));
    for (const QString& file : {fifo, zero}) {
      SetOptionsFileForTesting(file);
      QStringList errors;
      {
        auto w = NewWindow(&errors);
        QCOMPARE(w->ComboBoxColor->currentIndex(), TOptions{}.Gif.ColorIndex);
      }
      QCOMPARE(errors, QStringList{"Clipmint 1.3.0.0|Unable to write to " + file + "."});
    }
    QCOMPARE(QFileInfo(zero).symLinkTarget(), QString("/dev/zero"));
    struct stat st {};
    QVERIFY(lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
  }

  void damagedFilesNeverCrash() {
    QTemporaryDir dir;
    QByteArray garbage;
    for (int i = 0; i < 300000; ++i)
      garbage += char((unsigned(i) * 7919u + unsigned(i) / 13u) & 0xffu);
    // A value beyond the length limit is cut; a key beyond the key-list limit hides itself and
    // every key after it.
    garbage +=
        "\n[GIF]\nColor=99\nSpeed=-3\n[FrmVideoToGif]\nBtnOpen.Caption=" + QByteArray(5000, 'y') +
        "\n" + QByteArray(100000, 'x') + "=1\nBtnHelp.Caption=z\n";
    WriteFile(dir.filePath("Options.ini"), garbage);
    QDir().mkpath(dir.filePath("Languages"));
    WriteFile(dir.filePath("Languages/English.isl"), garbage);
    SetOptionsFileForTesting(dir.filePath("Options.ini"));
    const QString appDir = AppDir;
    {
      auto w = NewWindow();
      AppDir = dir.path() + '/';
      ApplyLanguage(*w, 1);
      QCOMPARE(w->ComboBoxColor->currentIndex(), 6);
      QCOMPARE(w->ComboBoxSpeed->currentIndex(), 0);
      QCOMPARE(w->BtnOpen->Caption().size(), kIniMaxValueLength);
      QCOMPARE(w->BtnHelp->Caption(), QString("Help"));
    }
    AppDir = appDir;
  }

  // A geometry value outside 0 ... 4096 is passed over (the control keeps its own) and the lines
  // after it still apply; the limits themselves are taken.
  void unreasonableGeometryIsIgnored() {
    auto w = NewWindow();
    const QRect background = w->ImageBk->geometry();
    const QRect open = w->BtnOpen->geometry();
    QTemporaryDir dir;
    const QString file = dir.filePath("x.isl");
    WriteFile(file,
              "[FrmVideoToGif]\n"
              "ImageBk.Width=2147483647\n"
              "ImageBk.Height=0x7fffffff\n"
              "BtnOpen.Left=-1\n"
              "BtnOpen.Top=4097\n"
              "BtnOpen.width=-2147483648\n"
              "BtnHelp.Left=4096\n"
              "BtnHelp.Height=0\n"
              "BtnSave.Caption=after\n");
    ApplyLanguageFile(w.get(), file);
    QCOMPARE(w->ImageBk->geometry(), background);
    QCOMPARE(w->BtnOpen->geometry(), open);
    QCOMPARE(w->BtnHelp->x(), 4096);
    QCOMPARE(w->BtnHelp->height(), 0);
    QCOMPARE(w->BtnSave->Caption(), QString("after"));
  }

  // Every language fits the window: no text cut off, no control running into another. The
  // window is also photographed in each language for a look by eye.
  void textsFitInEveryLanguage() {
    auto w = NewWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QString shots = GetAppDir() + "screenshots/";
    QDir().mkpath(shots);
    QStringList problems;
    for (const TLanguageRow& row : kLanguages) {
      ApplyLanguage(*w, row.Index);
      QApplication::processEvents();
      w->grab().save(shots + QFileInfo(row.FileName).baseName() + ".png");
      w->PanelState->show();  // the progress box, to check its texts as well
      for (const QString& p : LayoutProblems(*w)) problems << QString(row.FileName) + ": " + p;
      w->PanelState->hide();
      for (const QString& p : LongestTextProblems(*w))
        problems << QString(row.FileName) + ", longest: " + p;
    }
    // The failure message is cut at a length; the list is long.
    for (const QString& p : problems) qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));

    // A language looks the same whichever language came before it.
    QMap<int, QStringList> forward;
    for (const TLanguageRow& row : kLanguages) {
      ApplyLanguage(*w, row.Index);
      forward[row.Index] = Snapshot(*w);
    }
    for (auto row = kLanguages.rbegin(); row != kLanguages.rend(); ++row) {
      ApplyLanguage(*w, row->Index);
      QCOMPARE(Snapshot(*w), forward[row->Index]);
    }
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
