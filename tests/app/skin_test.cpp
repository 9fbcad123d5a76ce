// The skinned frame: the rounded shape, the nine-slice painting, the separators after the
// headings and dragging by the title strip.
#include "app/skin.h"

#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

#include "app/controls.h"
#include "app/frm_video_to_gif.h"
#include "app/pictures.h"
#include "settings/options.h"
#include "support/test_support.h"

using namespace clipmint;

// Each test here runs with its options file redirected into options_, a member that lives as long
// as the test object, so windows built by these tests read and write only there.
class SkinTest : public QObject {
  Q_OBJECT

 private slots:
  // The windows made here keep their options in a scratch folder, never beside the executable.
  void initTestCase() {
    // Set before any test runs, so the TFrmVideoToGif made in mainWindowWearsTheSkin already takes
    // its options from the scratch file.
    SetOptionsFileForTesting(QString::fromStdString((options_ / "Options.ini").string()));
  }
  // Passing std::nullopt gives up the redirection once the last test has finished.
  void cleanupTestCase() { SetOptionsFileForTesting(std::nullopt); }
  void windowShapeCutsTheCornersRound_data();
  void windowShapeCutsTheCornersRound();
  void windowShapeOfSmallEllipses();
  void slicesComeFromTheRightPicturePixels_data();
  void slicesComeFromTheRightPicturePixels();
  void realSkinShowsBandLineAndWindowColour();
  void applySkinShapesTheWindow();
  void mainWindowWearsTheSkin();
  void separatorsFollowTheirHeadings_data();
  void separatorsFollowTheirHeadings();
  void titleStripDragsWithAnyButton();

 private:
  clipmint::test::TempDir options_;
};

// The shape of the 434 × 585 window: every row of the top and bottom corners, and the edges.
void SkinTest::windowShapeCutsTheCornersRound_data() {
  // Each row is checked against a half-open span: covered columns are first up to end - 1, and -1
  // in both marks a row with nothing covered.
  QTest::addColumn<int>("y");
  QTest::addColumn<int>("first");  // first covered column
  QTest::addColumn<int>("end");    // first uncovered column after it
  QTest::newRow("row 0 is outside") << 0 << -1 << -1;
  // The corners cut deepest on the outermost rows: row 1 keeps columns 4 to 429, and from row 4 on
  // only the one-pixel border is left out.
  QTest::newRow("row 1") << 1 << 4 << 430;
  QTest::newRow("row 2") << 2 << 2 << 432;
  QTest::newRow("row 3") << 3 << 2 << 432;
  QTest::newRow("row 4") << 4 << 1 << 433;
  QTest::newRow("middle") << 300 << 1 << 433;
  QTest::newRow("row 580") << 580 << 1 << 433;
  QTest::newRow("row 581") << 581 << 2 << 432;
  QTest::newRow("row 582") << 582 << 2 << 432;
  QTest::newRow("row 583") << 583 << 4 << 430;
  QTest::newRow("row 584 is outside") << 584 << -1 << -1;
}

// x runs from -1 to 434 so that the points just outside each side of the 434-wide window are
// checked as well.
void SkinTest::windowShapeCutsTheCornersRound() {
  QFETCH(int, y);
  QFETCH(int, first);
  QFETCH(int, end);
  const QRegion shape = SkinWindowRegion(434, 585);
  // The bounding box leaves a one-pixel border all round: columns 1 to 432 and rows 1 to 583.
  QCOMPARE(shape.boundingRect(), QRect(1, 1, 432, 583));
  for (int x = -1; x <= 434; ++x) {
    const bool inside = first >= 0 && x >= first && x < end;
    QVERIFY2(shape.contains(QPoint(x, y)) == inside, qPrintable(QStringLiteral("x %1").arg(x)));
  }
}

// (0, 0, 10, 10) gives a 9 × 9 region, so the right and bottom edges the coordinates name are left
// out.
void SkinTest::windowShapeOfSmallEllipses() {
  // Under 2 pixels of ellipse the region is a plain rectangle without its right and bottom edge.
  QCOMPARE(RoundRectRegion(0, 0, 10, 10, 1, 1), QRegion(0, 0, 9, 9));
  // Swapped corners are put in order.
  QCOMPARE(RoundRectRegion(10, 10, 0, 0, 1, 1), QRegion(0, 0, 9, 9));
  // The ellipse is limited to the rectangle; the shape stays inside it.
  const QRegion tiny = RoundRectRegion(0, 0, 6, 6, 40, 40);
  // An ellipse of 40 on a 6-pixel square is held to the rectangle: the bounds stay within 0 to 4,
  // the corner pixel is cut, and the centre stays.
  QVERIFY(QRegion(0, 0, 5, 5).contains(tiny.boundingRect()));
  QVERIFY(!tiny.contains(QPoint(0, 0)));
  QVERIFY(tiny.contains(QPoint(2, 2)));
}

// A picture whose every pixel names its own position (red = x, green = y) shows where each
// window pixel was taken from.
static QImage CoordinatePicture() {
  // The picture is 100 × 100, so every x and y fits in one colour byte; blue is always 7 and shows
  // the pixel came from the picture and not from a fill.
  QImage picture(100, 100, QImage::Format_RGB32);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) picture.setPixel(x, y, qRgb(x, y, 7));
  return picture;
}

void SkinTest::slicesComeFromTheRightPicturePixels_data() {
  QTest::addColumn<QPoint>("window");
  QTest::addColumn<QPoint>("picture");
  // The rows below show the slices: corners 40 pixels tall at the top and 20 at the bottom, copied
  // one to one, with the edges and centre stretched between them. For example, window row 302 of
  // the left edge reads picture row 60.
  QTest::newRow("top-left corner") << QPoint(0, 0) << QPoint(0, 0);
  QTest::newRow("top-left corner end") << QPoint(39, 39) << QPoint(39, 39);
  QTest::newRow("top-right corner") << QPoint(433, 0) << QPoint(99, 0);
  QTest::newRow("top-right corner start") << QPoint(394, 39) << QPoint(60, 39);
  // The top edge's first window column reads picture column 41, while the centre's first column,
  // 20, reads column 20.
  QTest::newRow("top edge start (column 41)") << QPoint(40, 0) << QPoint(41, 0);
  QTest::newRow("top edge middle") << QPoint(217, 10) << QPoint(51, 10);
  QTest::newRow("top edge end") << QPoint(393, 39) << QPoint(60, 39);
  QTest::newRow("bottom-left corner") << QPoint(0, 584) << QPoint(0, 99);
  QTest::newRow("bottom-left corner start") << QPoint(19, 565) << QPoint(19, 80);
  QTest::newRow("bottom-right corner") << QPoint(433, 584) << QPoint(99, 99);
  QTest::newRow("bottom-right corner start") << QPoint(414, 565) << QPoint(80, 80);
  QTest::newRow("left edge top") << QPoint(5, 40) << QPoint(5, 40);
  QTest::newRow("left edge middle") << QPoint(5, 302) << QPoint(5, 60);
  QTest::newRow("left edge bottom") << QPoint(5, 564) << QPoint(5, 79);
  QTest::newRow("right edge middle") << QPoint(430, 302) << QPoint(96, 60);
  QTest::newRow("bottom edge middle") << QPoint(217, 575) << QPoint(50, 90);
  QTest::newRow("bottom edge start") << QPoint(20, 584) << QPoint(20, 99);
  QTest::newRow("bottom edge end") << QPoint(413, 565) << QPoint(79, 80);
  QTest::newRow("centre") << QPoint(217, 302) << QPoint(50, 60);
  QTest::newRow("centre top-left") << QPoint(20, 40) << QPoint(20, 40);
  QTest::newRow("centre bottom-right") << QPoint(413, 564) << QPoint(79, 79);
}

void SkinTest::slicesComeFromTheRightPicturePixels() {
  QFETCH(QPoint, window);
  QFETCH(QPoint, picture);
  QImage canvas;
  // Height comes before width here; the empty canvas is sized to 434 × 585 by the call.
  ApplySkin(canvas, CoordinatePicture(), 585, 434);
  QCOMPARE(canvas.size(), QSize(434, 585));
  const QRgb pixel = canvas.pixel(window);
  QCOMPARE(QPoint(qRed(pixel), qGreen(pixel)), picture);
  QCOMPARE(qBlue(pixel), 7);
}

void SkinTest::realSkinShowsBandLineAndWindowColour() {
  const QImage skin = SkinPicture();
  QCOMPARE(skin.size(), QSize(100, 100));
  // Column 0 of the real skin is magenta and column 1 the dark frame colour; row 32 is a white
  // line and row 33 the window colour.
  QCOMPARE(QColor(skin.pixel(0, 50)), QColor(255, 0, 255));
  QCOMPARE(QColor(skin.pixel(1, 50)), QColor(6, 38, 64));
  QCOMPARE(QColor(skin.pixel(50, 32)), QColor(255, 255, 255));
  QCOMPARE(QColor(skin.pixel(50, 33)), QColor(224, 232, 241));

  QImage canvas;
  ApplySkin(canvas, skin, 585, 434);
  // Rows 2 and 31 lie in the title band: both are mostly blue, and the band gets darker toward its
  // bottom.
  const QColor bandTop = canvas.pixelColor(217, 2), bandBottom = canvas.pixelColor(217, 31);
  QVERIFY(bandTop.blue() > bandTop.red() && bandBottom.blue() > bandBottom.red());
  QVERIFY(bandTop.lightness() > bandBottom.lightness());
  QCOMPARE(canvas.pixelColor(217, 32), QColor(255, 255, 255));
  for (const QPoint& p : {QPoint(217, 33), QPoint(217, 300), QPoint(30, 570), QPoint(420, 300)})
    QCOMPARE(canvas.pixelColor(p), QColor(224, 232, 241));
  // Every pixel the shape keeps is skin, never the magenta ring.
  const QRegion shape = SkinWindowRegion(434, 585);
  // QRect's right() and bottom() are inclusive, so the loops use <= to cover every kept pixel.
  for (const QRect& r : shape)
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        QVERIFY(canvas.pixelColor(x, y) != QColor(255, 0, 255));
}

void SkinTest::applySkinShapesTheWindow() {
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.resize(434, 585);
  QImage canvas(10, 10, QImage::Format_RGB32);
  // This overload both masks the widget and paints the canvas, resizing it from 10 × 10 to the
  // window's size.
  ApplySkin(&window, canvas, SkinPicture(), 585, 434);
  QCOMPARE(window.mask(), SkinWindowRegion(434, 585));
  QCOMPARE(canvas.size(), QSize(434, 585));
}

void SkinTest::mainWindowWearsTheSkin() {
  TFrmVideoToGif window;
  QCOMPARE(window.mask(), SkinWindowRegion(434, 585));
  const QImage& background = window.ImageBk->Picture();
  QCOMPARE(background.size(), QSize(434, 585));
  QImage expected;
  ApplySkin(expected, SkinPicture(), 585, 434);
  // The main window's background must match the skin painted on its own, pixel for pixel.
  QCOMPARE(background, expected);
  QCOMPARE(window.ImageViewBk->Picture(), OpenVideoPicture());
}

void SkinTest::separatorsFollowTheirHeadings_data() {
  // The heading's width determines the separator's new left edge, and its right edge stays at 422.
  QTest::addColumn<int>("labelWidth");
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("width");
  // The separator starts where the heading ends: 12 + 86 = 98, and its width becomes 422 - 98 =
  // 324.
  QTest::newRow("English heading") << 86 << 98 << 324;
  QTest::newRow("wider heading") << 190 << 202 << 220;
  QTest::newRow("empty heading") << 0 << 12 << 410;
}

void SkinTest::separatorsFollowTheirHeadings() {
  QFETCH(int, labelWidth);
  QFETCH(int, left);
  QFETCH(int, width);
  QWidget window;
  QWidget label(&window), separator(&window);
  label.setGeometry(12, 75, labelWidth, 16);
  separator.setGeometry(12, 84, 410, 2);
  // With an empty heading the left edge is the label's x, 12, and the width stays 410.
  PlaceSeparator(&label, &separator);
  QCOMPARE(separator.geometry(), QRect(left, 84, width, 2));
  QCOMPARE(separator.x() + separator.width(), 422);
}

void SkinTest::titleStripDragsWithAnyButton() {
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setGeometry(100, 100, 434, 585);
  QWidget strip(&window);
  strip.setGeometry(0, 0, 434, 31);
  TLabelEx title(&window);
  title.setGeometry(29, 10, 60, 14);
  // Both the strip and the title label act as drag handles; the title also keeps its clicked
  // signal.
  auto* mover = new TTitleStripMover(&strip, &window);
  mover->AddClickableHandle(&title);
  int titleClicks = 0;
  connect(&title, &TLabelEx::clicked, [&] { ++titleClicks; });
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // Press at `grab` of `handle`, move by `delta`, release.
  auto drag = [&](QWidget* handle, Qt::MouseButton button, QPoint grab, QPoint delta) {
    // The events carry global positions taken from the handle, as a real pointer would, and they
    // are delivered straight to the handle without a real mouse.
    const QPoint globalGrab = handle->mapToGlobal(grab);
    QMouseEvent press(QEvent::MouseButtonPress, grab, globalGrab, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    // With a zero delta no move is sent, so the press and release come at the same spot, as a
    // plain click does.
    if (!delta.isNull()) {
      QMouseEvent move(QEvent::MouseMove, grab + delta, globalGrab + delta, Qt::NoButton, button,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(handle, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, grab + delta, globalGrab + delta, button,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
  };

  // expected accumulates: each of the three buttons drags the window a further delta.
  QPoint expected = window.pos();
  const QPoint delta(37, -21);
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    drag(&strip, button, QPoint(200, 10), delta);
    expected += delta;
    // QTRY allows for the window position to update later rather than during the release.
    QTRY_COMPARE(window.pos(), expected);
    // After the release, moving the pointer leaves the window where it is.
    QMouseEvent idle(QEvent::MouseMove, QPoint(200, 10), window.pos() + 2 * delta, Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&strip, &idle);
    QCOMPARE(window.pos(), expected);
  }

  // The title text drags like the strip and is no click then; pressed and released in place it
  // is one.
  drag(&title, Qt::LeftButton, QPoint(10, 5), delta);
  expected += delta;
  QTRY_COMPARE(window.pos(), expected);
  // A press on the title that ends in a drag raises no click.
  QCOMPARE(titleClicks, 0);
  drag(&title, Qt::LeftButton, QPoint(10, 5), QPoint());
  // Pressed and released in place, the title counts one click and the window stays put.
  QCOMPARE(titleClicks, 1);
  QCOMPARE(window.pos(), expected);
}

QTEST_MAIN(SkinTest)
#include "skin_test.moc"
