#include "settings/options.h"

#include <gtest/gtest.h>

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

TOptions LoadFrom(const std::string& text) {
  TempDir dir;
  WriteText(dir / "Options.ini", text);
  return LoadOptions(Q(dir / "Options.ini"));
}

TEST(Options, WritesTheDefaultsIntoAnEmptyFolder) {
  TempDir dir;
  TOptions o;
  o.Language = 1;
  SaveOptions(Q(dir / "Options.ini"), o);
  EXPECT_EQ(ReadText(dir / "Options.ini"),
            "[GIF]\nSize=4\nWidth=0\nHeight=0\nSizeType=0\nSpeed=5\nFrameCount=3\nColor=4\n"
            "Loop=1\n[LANGUAGE]\nDefault=1\n");
}

TEST(Options, MissingOrUnreadableFileGivesTheDefaults) {
  TempDir dir;
  EXPECT_EQ(LoadOptions(Q(dir / "Options.ini")), TOptions{});
  std::filesystem::create_directory(dir / "Folder.ini");
  EXPECT_EQ(LoadOptions(Q(dir / "Folder.ini")), TOptions{});
  EXPECT_EQ(LoadFrom(std::string("\0\xff\xfe[GIF\n=\n\n", 11)), TOptions{});
}

TEST(Options, ReadsAndCorrectsStoredValues) {
  const struct {
    const char* text;
    TOptions expected;
  } cases[] = {
      {"[LANGUAGE]\nDefault=7", {.Language = 7}},
      {"[LANGUAGE]\nDefault=8", {.Language = 0}},
      {"[LANGUAGE]\nDefault=-1", {.Language = 0}},
      {"[LANGUAGE]\nDefault=German", {.Language = 0}},
      {"[language]\ndefault=0x6", {.Language = 6}},
      {"[GIF]\nLoop=2", {.Loop = true}},
      {"[GIF]\nLoop=0", {.Loop = false}},
      {"[GIF]\nLoop=yes", {.Loop = true}},
      {"[GIF]\nSizeType=-4", {.SizeType = -1}},
      {"[GIF]\nSizeType=3", {.SizeType = 2}},
      {"[GIF]\nSizeType=9", {.SizeType = 2}},
      {"[GIF]\nWidth=20000\nHeight=-5", {.Width = 10000, .Height = 0}},
      {"[GIF]\nWidth=$140\nHeight=X00F0", {.Width = 320, .Height = 240}},
      {"[GIF]\nSize=9\nSpeed=-3\nFrameCount=10\nColor=7",
       {.Size = 5, .Speed = 0, .FrameCount = 9, .Color = 6}},
      {"[GIF]\nSize=99999999999\nSpeed=\nColor=four", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadFrom(c.text), c.expected) << c.text;
}

TEST(Options, SurviveARestartInsideAnExistingFile) {
  TempDir dir;
  WriteText(dir / "Options.ini",
            "; written by hand\n[Window]\nLeft=100\n\n[GIF]\nSize=1\nSpeed=2 ; odd\nExtra=yes\n");
  TOptions o;
  o.Language = 3;
  o.Size = 5;
  o.Width = 320;
  o.Height = 240;
  o.Loop = false;
  SaveOptions(Q(dir / "Options.ini"), o);
  EXPECT_EQ(LoadOptions(Q(dir / "Options.ini")), o);
  EXPECT_EQ(ReadText(dir / "Options.ini"),
            "; written by hand\n[Window]\nLeft=100\n\n[GIF]\nSize=5\nSpeed=5\nExtra=yes\n"
            "Width=320\nHeight=240\nSizeType=0\nFrameCount=3\nColor=4\nLoop=0\n"
            "[LANGUAGE]\nDefault=3\n");
}

TEST(Options, UnwritableFileReportsTheFullNameAndWritesNothingAfter) {
  TempDir dir;
  std::filesystem::create_directory(dir / "Options.ini");
  const std::string full = (dir / "Options.ini").string();
  try {
    SaveOptions(Q(dir / "Options.ini"), TOptions{});
    ADD_FAILURE() << "no error";
  } catch (const TIniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + full);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "Options.ini"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(Options, AppDirIsTheExecutablesFolder) {
  const QString dir = GetAppDir();
  EXPECT_TRUE(dir.endsWith('/'));
  EXPECT_EQ(
      std::filesystem::canonical(dir.toStdString()),
      std::filesystem::canonical(std::filesystem::read_symlink("/proc/self/exe").parent_path()));
}

}  // namespace
}  // namespace clipmint
