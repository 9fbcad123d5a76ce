// The opener behind the title and Help links, driven through a stand-in for the desktop.
#include "app/web_links.h"

#include <QtTest>

#include "app/frm_video_to_gif.h"
#include "app/support/scripted_dialogs.h"
#include "settings/options.h"
#include "support/test_support.h"

using namespace clipmint;

namespace {

class TFakeDesktop : public TDesktopServices {
 public:
  bool opens = false;
  bool picked = false;  // the user chose a program that started
  QStringList opened, offered;
  bool OpenAddress(const QString& address) override {
    opened << address;
    return opens;
  }
  bool OfferOpenWith(const QString& address) override {
    offered << address;
    return picked;
  }
};

}  // namespace

class WebLinksTest : public QObject {
  Q_OBJECT

 private slots:
  // The windows made here keep their options in a scratch folder, never beside the executable.
  void initTestCase() {
    SetOptionsFileForTesting(QString::fromStdString((options_ / "Options.ini").string()));
  }
  void cleanupTestCase() { SetOptionsFileForTesting(std::nullopt); }
  // The fake is registered first and then reset by assignment. Assignment keeps its address, so
  // the registered pointer stays valid, and each test starts with both flags false and both lists
  // empty.
  void init() {
    SetDesktopServices(&desktop_);
    desktop_ = TFakeDesktop();
  }
  void cleanup() { SetDesktopServices(nullptr); }
  void blankAddressesDoNothing();
  void failedPagesOfferAProgram_data();
  void failedPagesOfferAProgram();
  void extensionComesAfterTheLastSeparator_data();
  void extensionComesAfterTheLastSeparator();
  void guideFollowsTheLanguage();
  void systemServicesFailQuietlyOnMissingPages();
  void windowLinksFollowTheLanguageEvenWhileBusy();
  void helpThatNothingOpensSaysWhereTheGuideIs();

 private:
  test::TempDir options_;
  TFakeDesktop desktop_;
};

// A blank or whitespace-only address counts as success, yet nothing reaches the desktop: neither
// opened nor offered is touched.
void WebLinksTest::blankAddressesDoNothing() {
  for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \t\n ")})
    QVERIFY(OpenURL(blank));
  QVERIFY(desktop_.opened.isEmpty());
  QVERIFY(desktop_.offered.isEmpty());
}

// A program is offered only when opening fails and the address ends in ".htm", in any letter case.
// A ".html" page, a host with no extension, a dot before the last '/' and trailing blanks all get
// no offer, and so does a page that opens.
void WebLinksTest::failedPagesOfferAProgram_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("opens");
  QTest::addColumn<bool>("offered");
  QTest::newRow(".htm") << "/opt/clipmint/guide-en.htm" << false << true;
  QTest::newRow(".HTM") << "/opt/clipmint/GUIDE.HTM" << false << true;
  QTest::newRow(".Htm in a URL") << "https://example.invalid/help/page.Htm" << false << true;
  QTest::newRow(".html") << "/opt/clipmint/guide.html" << false << false;
  QTest::newRow("bare host") << "https://example.invalid" << false << false;
  QTest::newRow("dot in a folder only") << "/opt/x.htm/page" << false << false;
  QTest::newRow("blank after the extension") << " /opt/guide.htm " << false << false;
  QTest::newRow(".htm that opens") << "/opt/clipmint/guide-en.htm" << true << false;
}

void WebLinksTest::failedPagesOfferAProgram() {
  QFETCH(QString, address);
  QFETCH(bool, opens);
  QFETCH(bool, offered);
  desktop_.opens = opens;
  QCOMPARE(OpenURL(address), opens);
  // The address goes to the desktop as it stands, blanks included.
  QCOMPARE(desktop_.opened, QStringList{address});
  QCOMPARE(desktop_.offered, offered ? QStringList{address} : QStringList{});
  // A program the user picks for it opens it after all.
  desktop_.picked = true;
  QCOMPARE(OpenURL(address), opens || offered);
}

// The extension runs from the last dot that follows the last '/', '\\' or ':'. In "a.b:c" the
// colon comes after the dot, so the result is empty. A trailing dot yields just ".".
void WebLinksTest::extensionComesAfterTheLastSeparator_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("extension");
  QTest::newRow("plain") << "guide.htm"
                         << ".htm";
  QTest::newRow("two dots") << "/a/b.tar.gz"
                            << ".gz";
  QTest::newRow("backslash") << "C:\\x.y\\guide"
                             << "";
  QTest::newRow("colon") << "mailto:a.b"
                         << ".b";
  QTest::newRow("colon after dot") << "a.b:c"
                                   << "";
  QTest::newRow("trailing dot") << "/a/b."
                                << ".";
  QTest::newRow("none") << "/a/b"
                        << "";
}

void WebLinksTest::extensionComesAfterTheLastSeparator() {
  QFETCH(QString, address);
  QFETCH(QString, extension);
  QCOMPARE(AddressExtension(address), extension);
}

// Index 6 picks the "zh" guide and every other index from 0 to 8 picks the "en" guide. The file
// must also exist in the build folder.
void WebLinksTest::guideFollowsTheLanguage() {
  const QString dir = QString::fromStdString(test::BinDir().string()) + QLatin1Char('/');
  for (int index = 0; index <= 8; ++index) {
    const QString guide = GuideAddress(dir, index);
    QCOMPARE(guide, dir + (index == 6 ? "guide-zh.htm" : "guide-en.htm"));
    // The pages ship beside the executable.
    QVERIFY2(QFileInfo::exists(guide), qPrintable(guide));
  }
  QVERIFY(QFileInfo::exists(AboutPageAddress(dir)));
}

// The real desktop services report failure for a missing file and for a blank address.
void WebLinksTest::systemServicesFailQuietlyOnMissingPages() {
  test::TempDir dir;
  const QString missing = QString::fromStdString((dir / "missing.html").string());
  QVERIFY(!SystemDesktopServices().OpenAddress(missing));
  QVERIFY(!SystemDesktopServices().OpenAddress(QStringLiteral("  ")));
}

void WebLinksTest::windowLinksFollowTheLanguageEvenWhileBusy() {
  // The language is saved here and restored at the end, since the loop changes it between clicks.
  const int32_t language = LanguageIndex;
  TFrmVideoToGif window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  desktop_.opens = true;
  window.BeginExport();  // both links stay live during an export
  const struct {
    int language;
    const char* page;
  } cases[] = {{6, "guide-zh.htm"}, {1, "guide-en.htm"}, {7, "guide-en.htm"}, {6, "guide-zh.htm"}};
  for (const auto& c : cases) {
    LanguageIndex = c.language;
    desktop_.opened.clear();
    // Each click reads the language at that moment, so switching back and forth changes which page
    // opens.
    QTest::mouseClick(window.BtnHelp, Qt::LeftButton);
    QCOMPARE(desktop_.opened, QStringList{AppDir + c.page});
  }
  desktop_.opened.clear();
  QTest::mouseClick(window.LabelTitle, Qt::LeftButton);
  QCOMPARE(desktop_.opened, QStringList{AppDir + "about.htm"});
  QVERIFY(QFileInfo::exists(desktop_.opened.value(0)));
  window.EndExport();
  LanguageIndex = language;
}

// The scripted dialogs record the errors shown. A reference is taken before ownership moves into
// the window.
void WebLinksTest::helpThatNothingOpensSaysWhereTheGuideIs() {
  auto dialogs = std::make_unique<test::TScriptedDialogs>();
  test::TScriptedDialogs& said = *dialogs;
  TFrmVideoToGif window({}, std::move(dialogs));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  desktop_.opens = false;  // no browser, and no program picked for the page
  QTest::mouseClick(window.BtnHelp, Qt::LeftButton);
  // Opening fails and the guide is ".htm", so exactly one program is offered. Because none is
  // picked, one error names the guide's address.
  QCOMPARE(desktop_.offered.size(), 1);
  QCOMPARE(said.Errors.size(), 1);
  QVERIFY2(said.Errors[0].endsWith(": " + GuideAddress(AppDir, LanguageIndex)),
           qPrintable(said.Errors[0]));
  desktop_.picked = true;
  // Now the offer succeeds, so no further error is shown.
  QTest::mouseClick(window.BtnHelp, Qt::LeftButton);
  QCOMPARE(said.Errors.size(), 1);
}

QTEST_MAIN(WebLinksTest)
#include "web_links_test.moc"
