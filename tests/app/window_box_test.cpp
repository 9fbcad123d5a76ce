// The window's own box and question, shown inside the real window: where they stand, what they
// answer to each key and click, and that nothing of the window behind them acts meanwhile.
#include "app/window_box.h"

#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/frm_video_to_gif.h"
#include "app/window_dialogs.h"
#include "settings/message_texts.h"
#include "support/test_support.h"

using namespace clipmint;
namespace ct = clipmint::test;

namespace {

// Runs `act` on the box once it shows, then lets Ask return.
bool AskAndAct(QWidget* window, TWindowBox::TKind kind, const QString& title, const QString& text,
               const std::function<void(TWindowBox&)>& act) {
  QTimer::singleShot(0, window, [window, act] {
    TWindowBox* box = TWindowBox::Showing(window);
    QVERIFY(box);
    act(*box);
  });
  return TWindowBox::Ask(window, kind, title, text);
}

}  // namespace

class WindowBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void answersByKeyAndClick_data() {
    QTest::addColumn<int>("key");  // 0: a click on the button named below
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::newRow("No is the first focus") << int(Qt::Key_Return) << "" << false;
    QTest::newRow("Space on No") << int(Qt::Key_Space) << "" << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "" << false;
    QTest::newRow("Left to Yes, Enter") << int(Qt::Key_Left) << "" << true;
    QTest::newRow("click Yes") << 0 << "WindowBoxYes" << true;
    QTest::newRow("click No") << 0 << "WindowBoxNo" << false;
  }

  void answersByKeyAndClick() {
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(bool, answer);
    TFrmVideoToGif w({}, std::make_unique<TQtWindowDialogs>());
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const bool result =
        AskAndAct(&w, TWindowBox::TKind::Question, "Information", "Really want to cancel?",
                  [&](TWindowBox& box) {
                    QCOMPARE(box.Title(), QString("Information"));
                    QCOMPARE(box.NoButton()->Caption(), MessageTexts.MS_No);
                    QWidget* focus = QApplication::focusWidget();
                    QCOMPARE(focus, box.NoButton());
                    if (key == 0) {
                      QTest::mouseClick(box.findChild<QWidget*>(button), Qt::LeftButton);
                      return;
                    }
                    QTest::keyClick(focus, Qt::Key(key));
                    if (key == Qt::Key_Left)
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                  });
    QCOMPARE(result, answer);
    QVERIFY(!TWindowBox::Showing(&w));
  }

  // The box stands in the middle of the window with its whole text; the window's own keys and
  // clicks do nothing while it shows.
  void standsOverTheWindowAndHoldsItsInput() {
    auto dialogs = std::make_unique<TQtWindowDialogs>();
    TWindowDialogs* boxes = dialogs.get();
    TFrmVideoToGif w({}, std::move(dialogs));
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OpenFile(QString::fromStdString(ct::FixturePath("h264_gop10.mp4").string()));
    const QString time = w.LabelPTS->Caption();
    const QString path = QString("/a/very/long/folder/name/that/goes/on/%1/guide-en.htm")
                             .arg(QString(60, QChar('x')));
    int opened = 0;
    QObject::connect(w.BtnOpen, &QAbstractButton::pressed, [&] { ++opened; });
    QTimer::singleShot(0, &w, [&] {
      TWindowBox* box = TWindowBox::Showing(&w);
      QVERIFY(box);
      QCOMPARE(box->Text(), "Cannot: " + path);
      const QRect panel = box->PanelGeometry();
      QVERIFY(QRect(QPoint(0, 0), w.size()).contains(panel));
      QVERIFY(std::abs(panel.center().x() - w.width() / 2) <= 1);
      // The text is wholly inside the panel, above its button.
      auto* text = box->findChild<QLabel*>("WindowBoxText");
      QVERIFY(text->heightForWidth(text->width()) <= text->height());
      QVERIFY(text->geometry().bottom() < box->YesButton()->geometry().top());
      QTest::keyClick(w.TrackBarPlay, Qt::Key_Right);
      QTest::keyClick(w.BtnSave, Qt::Key_Space);
      QTest::mouseClick(w.BtnOpen, Qt::LeftButton);
      QTest::mouseDClick(w.ImagePlay, Qt::LeftButton);
      QCOMPARE(w.LabelPTS->Caption(), time);
      QVERIFY(!w.PlayControl->Playing());
      QCOMPARE(opened, 0);
      QTest::mouseClick(box->YesButton(), Qt::LeftButton);
    });
    boxes->ShowError(&w, "Clipmint", "Cannot: " + path);
    QVERIFY(!TWindowBox::Showing(&w));
    // Afterwards the window answers again.
    QTest::keyClick(w.TrackBarPlay, Qt::Key_Right);
    QVERIFY(w.LabelPTS->Caption() != time);
  }
};

QTEST_MAIN(WindowBoxTest)
#include "window_box_test.moc"
