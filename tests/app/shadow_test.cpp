// The drop shadow: the blur and colouring of its picture, and the shadow window following the
// main window through moves and state changes.
#include "app/shadow.h"

#include <QtTest>

#include "app/skin.h"
#include "app/wayland_window.h"

using namespace clipmint;

class ShadowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { TFormShadow::SetCompositorCheck({}); }
  void alphaTableScalesBytes();
  void blurPassRadiusOneSpreadsDownward();
  void blurPassClampsAtTheEdges();
  void colouringTakesTheMaskAsAlpha();
  void pictureIsClearUnderTheWindowAndSoftAround();
  void shadowFollowsTheWindow();
  void shadowHidesWhenNotNormalOrHidden();
  void noCompositorNoShadow();
  void resizeRebuildsAndColourRecolours();
  void ownShadowFramesTheControlsUnchanged();
};

void ShadowTest::alphaTableScalesBytes() {
  QCOMPARE(int(AlphaTable(255, 255)), 255);
  QCOMPARE(int(AlphaTable(128, 64)), 32);
  QCOMPARE(int(AlphaTable(128, 255)), 128);
  QCOMPARE(int(AlphaTable(0, 200)), 0);
  QCOMPARE(int(AlphaTable(254, 1)), 0);
  QCOMPARE(int(AlphaTable(200, 100)), 78);
}

static QImage Grey(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(0);
  return image;
}

void ShadowTest::blurPassRadiusOneSpreadsDownward() {
  QImage image = Grey(9, 9);
  image.setPixel(4, 4, qRgba(255, 255, 255, 255));
  BlurPass(image, 1);
  // Expected colour byte per pixel; the values below the centre come from the in-place order.
  int expected[9][9] = {};
  expected[3][3] = expected[3][5] = 63;
  expected[4][2] = 15, expected[4][4] = 31, expected[4][6] = 15;
  expected[5][1] = 3, expected[5][3] = 11, expected[5][5] = 11, expected[5][7] = 3;
  expected[6][2] = 3, expected[6][4] = 5, expected[6][6] = 3;
  expected[7][3] = expected[7][5] = 2;
  expected[8][4] = 1;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      const QRgb p = image.pixel(x, y);
      const QString where = QStringLiteral("x %1 y %2").arg(x).arg(y);
      QVERIFY2(
          qRed(p) == expected[y][x] && qGreen(p) == expected[y][x] && qBlue(p) == expected[y][x],
          qPrintable(where));
      // Alpha is never touched.
      QVERIFY2(qAlpha(p) == (x == 4 && y == 4 ? 255 : 0), qPrintable(where));
    }
  }
}

void ShadowTest::blurPassClampsAtTheEdges() {
  // Reads beyond the image take the edge pixels, so an even picture stays even to its borders.
  QImage even = Grey(5, 4);
  even.fill(qRgba(100, 60, 20, 77));
  BlurPass(even, 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) QCOMPARE(even.pixel(x, y), qRgba(100, 60, 20, 77));
  // Top-left pixel lit, radius 2 on 3 × 3: (0, 0) reads itself and three dark corners.
  QImage corner = Grey(3, 3);
  corner.setPixel(0, 0, qRgba(200, 100, 40, 0));
  BlurPass(corner, 2);
  QCOMPARE(corner.pixel(0, 0), qRgba(50, 25, 10, 0));
  QImage none;
  BlurPass(none, 1);
  QVERIFY(none.isNull());
}

void ShadowTest::colouringTakesTheMaskAsAlpha() {
  QImage image = Grey(3, 1);
  image.setPixel(0, 0, qRgba(255, 255, 255, 0));
  image.setPixel(1, 0, qRgba(64, 64, 64, 0));
  UpdateShadow(image, QColor(128, 128, 128), true);
  QCOMPARE(image.pixel(0, 0), qRgba(128, 128, 128, 255));
  QCOMPARE(image.pixel(1, 0), qRgba(32, 32, 32, 64));
  QCOMPARE(image.pixel(2, 0), qRgba(0, 0, 0, 0));
  // Re-colouring keeps the alpha the mask left.
  UpdateShadow(image, QColor(255, 0, 0), false);
  QCOMPARE(image.pixel(0, 0), qRgba(255, 0, 0, 255));
  QCOMPARE(image.pixel(1, 0), qRgba(64, 0, 0, 64));
}

void ShadowTest::pictureIsClearUnderTheWindowAndSoftAround() {
  const QImage picture =
      BuildShadowPicture(QSize(434, 585), SkinWindowRegion(434, 585), QColor(128, 128, 128));
  QCOMPARE(picture.size(), QSize(466, 617));
  // Under the window: fully clear.
  for (const QPoint& p : {QPoint(16 + 4, 16 + 1), QPoint(16 + 1, 16 + 4), QPoint(233, 308),
                          QPoint(16 + 429, 16 + 583)})
    QCOMPARE(qAlpha(picture.pixel(p)), 0);
  // The window's own corner pixels, cut by the shape, carry shadow.
  QVERIFY(qAlpha(picture.pixel(16, 16)) > 0);
  // Just outside the edges there is shadow, fading outward, never opaque.
  const int nearBelow = qAlpha(picture.pixel(233, 16 + 585)),
            farBelow = qAlpha(picture.pixel(233, 616));
  const int nearAbove = qAlpha(picture.pixel(233, 15)), farAbove = qAlpha(picture.pixel(233, 0));
  QVERIFY(nearBelow > farBelow);
  QVERIFY(nearAbove >= farAbove);
  QVERIFY(nearBelow > 0 && nearBelow < 255);
  // The in-place passes carry the shadow further down than up.
  QVERIFY(qAlpha(picture.pixel(233, 16 + 585 + 5)) > qAlpha(picture.pixel(233, 16 - 6)));
  // Premultiplied grey: every colour byte is alpha × 128 div 255.
  for (int x = 0; x < 466; x += 7) {
    const QRgb p = picture.pixel(x, 16 + 586);
    QCOMPARE(qRed(p), qAlpha(p) * 128 / 255);
    QCOMPARE(qBlue(p), qRed(p));
  }
}

namespace {

struct Fixture {
  QWidget target{nullptr, Qt::FramelessWindowHint};
  TFormShadow shadow;
  Fixture() {
    TFormShadow::SetCompositorCheck([] { return true; });
    target.setGeometry(200, 150, 434, 585);
    target.setMask(SkinWindowRegion(434, 585));
    shadow.SetTarget(&target);
    shadow.SetShadowColor(QColor(128, 128, 128));
  }
  void Show() {
    target.show();
    shadow.SetShadowVisible(true);
  }
};

}  // namespace

void ShadowTest::shadowFollowsTheWindow() {
  Fixture f;
  QVERIFY(f.shadow.windowFlags() & Qt::WindowTransparentForInput);
  QVERIFY(f.shadow.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  QVERIFY(f.shadow.testAttribute(Qt::WA_TranslucentBackground));
  QVERIFY(!f.shadow.isVisible());
  f.Show();
  QTRY_VERIFY(f.shadow.isVisible());
  QCOMPARE(f.shadow.geometry(), QRect(f.target.x() - 16, f.target.y() - 16, 466, 617));
  QCOMPARE(f.shadow.ShadowBitmap().size(), QSize(466, 617));

  const QImage before = f.shadow.ShadowBitmap();
  f.target.move(321, 47);
  QTRY_COMPARE(f.shadow.pos(), QPoint(321 - 16, 47 - 16));
  QCOMPARE(f.shadow.ShadowBitmap(), before);  // same size: the picture is kept

  f.shadow.SetOffset(4);
  QCOMPARE(f.shadow.pos(), QPoint(321 - 12, 47 - 12));
  QVERIFY(!f.shadow.hasFocus());
}

void ShadowTest::shadowHidesWhenNotNormalOrHidden() {
  Fixture f;
  f.Show();
  QTRY_VERIFY(f.shadow.isVisible());
  f.target.showMinimized();
  QTRY_VERIFY(!f.shadow.isVisible());
  f.target.showNormal();
  QTRY_VERIFY(f.shadow.isVisible());
  f.target.showMaximized();
  QTRY_VERIFY(!f.shadow.isVisible());
  f.target.showNormal();
  QTRY_VERIFY(f.shadow.isVisible());
  f.target.hide();
  f.shadow.SetShadowVisible(false);
  QVERIFY(!f.shadow.isVisible());
  f.target.show();
  QVERIFY(!f.shadow.isVisible());  // not until the window asks for it again
  f.shadow.SetShadowVisible(true);
  QVERIFY(f.shadow.isVisible());
  // Detached, it shows nothing.
  f.shadow.SetTarget(nullptr);
  QVERIFY(!f.shadow.isVisible());
}

void ShadowTest::noCompositorNoShadow() {
  Fixture f;
  TFormShadow::SetCompositorCheck([] { return false; });
  f.Show();
  QTest::qWait(20);
  QVERIFY(!f.shadow.isVisible());
  // The offscreen platform has no compositor of its own.
  TFormShadow::SetCompositorCheck({});
  QVERIFY(!DesktopComposites());
  f.target.move(10, 10);
  QVERIFY(!f.shadow.isVisible());
}

void ShadowTest::resizeRebuildsAndColourRecolours() {
  Fixture f;
  f.Show();
  QTRY_VERIFY(f.shadow.isVisible());
  f.target.clearMask();
  f.target.resize(200, 100);
  QTRY_COMPARE(f.shadow.ShadowBitmap().size(), QSize(232, 132));
  QCOMPARE(f.shadow.size(), QSize(232, 132));
  const QRgb edge = f.shadow.ShadowBitmap().pixel(116, 117);
  QVERIFY(qAlpha(edge) > 0);
  f.shadow.SetShadowColor(QColor(0, 0, 255));
  const QRgb blue = f.shadow.ShadowBitmap().pixel(116, 117);
  QCOMPARE(qAlpha(blue), qAlpha(edge));
  QCOMPARE(qRed(blue), 0);
  QCOMPARE(qBlue(blue), qAlpha(edge));
}

// The frame a Wayland window draws itself: every control keeps its geometry, visibility and
// stacking inside the client area, popups stay where they are, the window grows by the shadow's
// reach, and the shape clips the client area and outlines the shadow.
void ShadowTest::ownShadowFramesTheControlsUnchanged() {
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setFixedSize(434, 585);
  auto* below = new QWidget(&window);
  below->setGeometry(0, 0, 434, 585);
  auto* hidden = new QWidget(&window);
  hidden->setGeometry(3, 4, 29, 29);
  hidden->hide();
  auto* above = new QWidget(&window);
  above->setGeometry(338, 1, 33, 20);
  auto* popup = new QWidget(&window, Qt::Popup);
  TOwnShadow* shadow = FrameInOwnShadow(&window, QColor(128, 128, 128));
  QWidget* client = shadow->ClientArea();
  QCOMPARE(window.size(), QSize(434 + 2 * kShadowReach, 585 + 2 * kShadowReach));
  QCOMPARE(client->geometry(), QRect(kShadowReach, kShadowReach, 434, 585));
  QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
  QCOMPARE(client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly),
           (QList<QWidget*>{below, hidden, above}));
  QCOMPARE(hidden->geometry(), QRect(3, 4, 29, 29));
  QCOMPARE(above->geometry(), QRect(338, 1, 33, 20));
  QCOMPARE(popup->parentWidget(), &window);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(below->isVisible() && above->isVisible() && !hidden->isVisible());

  const QRegion shape = SkinWindowRegion(434, 585);
  SetWindowShape(&window, shape);
  QCOMPARE(client->mask(), shape);
  QVERIFY(window.mask().isEmpty());  // the input region is set on the native window alone
  QCOMPARE(shadow->ShadowBitmap(),
           BuildShadowPicture(QSize(434, 585), shape, QColor(128, 128, 128)));
  // Without the frame the shape is the window's mask, as before.
  QWidget plain;
  SetWindowShape(&plain, shape);
  QCOMPARE(plain.mask(), shape);
}

QTEST_MAIN(ShadowTest)
#include "shadow_test.moc"
