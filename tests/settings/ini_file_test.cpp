#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "settings/text_files.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using test::Q;
using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(ParseProfileInteger, AcceptsDecimalAndTheHexPrefixes) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"+7", 7},
      {"-12", -12},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"0x6", 6},
      {"0X1f", 31},
      {"$FF", 255},
      {"x10", 16},
      {"X7fffffff", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0x80000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"abc", std::nullopt},
      {"0x1G", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseProfileInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(IniFile, ReadsNamesWithoutCaseAndValuesWithoutBlanks) {
  TempDir dir;
  WriteText(dir / "a.ini",
            "\xEF\xBB\xBF; leading comment\n"
            "orphan=before any section\n"
            "[Gif]\r\n"
            "  Size  =  5  \r\n"
            "NoEquals\n"
            ";Width=99\n"
            "Width=\t320\n"
            "width=999\n"
            "Text= a=b \n"
            "[other]\n"
            "Size=1\n"
            "[GIF]\n"
            "Height=7\n");
  const TIniFile ini(Q(dir / "a.ini"));
  EXPECT_EQ(ini.ReadInteger("gif", "SIZE", 0), 5);
  EXPECT_EQ(ini.ReadInteger("GIF", "Width", 0), 320);  // the first of two keys wins
  EXPECT_EQ(ini.ReadString("GIF", "Text", "-"), "a=b");
  EXPECT_EQ(ini.ReadString("GIF", "NoEquals", "-"), "-");
  EXPECT_EQ(ini.ReadString("GIF", "Height", "-"), "-");  // the first section of a name is used
  EXPECT_EQ(ini.ReadString("Missing", "Size", "-"), "-");
  EXPECT_EQ(ini.ReadSection("GIF"), (QStringList{"Size", "Width", "width", "Text"}));
  EXPECT_EQ(ini.ReadSectionValues("GIF"),
            (QStringList{"Size=5", "Width=320", "width=320", "Text=a=b"}));
}

TEST(IniFile, ReadsIntegersAndBooleansWithTheirDefaults) {
  TempDir dir;
  WriteText(dir / "a.ini", "[s]\nhex=$10\ntext=abc\nempty=\nbig=3000000000\ntwo=2\nzero=0\n");
  const TIniFile ini(Q(dir / "a.ini"));
  EXPECT_EQ(ini.ReadInteger("s", "hex", -1), 16);
  EXPECT_EQ(ini.ReadInteger("s", "text", -1), -1);
  EXPECT_EQ(ini.ReadInteger("s", "empty", -1), -1);
  EXPECT_EQ(ini.ReadInteger("s", "big", -1), -1);
  EXPECT_TRUE(ini.ReadBool("s", "two", false));
  EXPECT_FALSE(ini.ReadBool("s", "zero", true));
  EXPECT_TRUE(ini.ReadBool("s", "text", true));
  EXPECT_FALSE(ini.ReadBool("s", "text", false));
}

TEST(IniFile, LimitsValueLengthAndKeyList) {
  TempDir dir;
  std::string text = "[s]\nlong=" + std::string(5000, 'v') + "\n";
  // 2000 keys of 9 bytes each ("k0000000" + NUL) exceed the 16384-byte key list.
  for (int i = 0; i < 2000; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "k%07d", i);
    text += std::string(key) + "=1\n";
  }
  WriteText(dir / "a.ini", text);
  const TIniFile ini(Q(dir / "a.ini"));
  EXPECT_EQ(ini.ReadString("s", "long", "").size(), kIniMaxValueLength);
  const QStringList keys = ini.ReadSection("s");
  EXPECT_EQ(keys.size(), 1 + (kIniMaxKeyListBytes - 5) / 9);
  EXPECT_EQ(keys.front(), "long");
}

TEST(IniFile, WritingReplacesInPlaceAndKeepsEveryOtherLine) {
  TempDir dir;
  const std::string original =
      "\xEF\xBB\xBF; my settings\r\n"
      "[Foreign]\r\n"
      "Key = keep me \r\n"
      "\r\n"
      "[gif]\r\n"
      "  SIZE = 2\r\n"
      "; a comment inside\r\n"
      "\r\n"
      "[Tail]\r\n"
      "x=1";  // no line end at the end of the file
  WriteText(dir / "a.ini", original);
  TIniFile ini(Q(dir / "a.ini"));
  ini.WriteInteger("GIF", "Size", 5);
  ini.WriteBool("GIF", "Loop", false);
  ini.WriteString("New", "Default", "3");
  EXPECT_EQ(ReadText(dir / "a.ini"),
            "\xEF\xBB\xBF; my settings\r\n"
            "[Foreign]\r\n"
            "Key = keep me \r\n"
            "\r\n"
            "[gif]\r\n"
            "SIZE=5\r\n"
            "; a comment inside\r\n"
            "Loop=0\r\n"
            "\r\n"
            "[Tail]\r\n"
            "x=1\r\n"
            "[New]\r\n"
            "Default=3\r\n");
  // A fresh reader sees what was written.
  const TIniFile again(Q(dir / "a.ini"));
  EXPECT_EQ(again.ReadInteger("gif", "size", 0), 5);
  EXPECT_FALSE(again.ReadBool("gif", "loop", true));
  EXPECT_EQ(again.ReadString("foreign", "key", ""), "keep me");
}

TEST(IniFile, LineBreaksInAValueCannotAddLines) {
  TempDir dir;
  TIniFile ini(Q(dir / "a.ini"));
  ini.WriteString("s", "k", "one\n[evil]\r\nx=1");
  EXPECT_EQ(ReadText(dir / "a.ini"), "[s]\nk=one [evil]  x=1\n");
}

TEST(IniFile, FailedWriteNamesTheFileAndKeepsTheOldValue) {
  TempDir dir;
  // A folder in the way of the file cannot be replaced, not even by root.
  std::filesystem::create_directory(dir / "a.ini");
  TIniFile blocked(Q(dir / "a.ini"));
  try {
    blocked.WriteInteger("s", "k", 2);
    ADD_FAILURE() << "no error";
  } catch (const TIniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + (dir / "a.ini").string());
  }
  EXPECT_EQ(blocked.ReadString("s", "k", "-"), "-");
  EXPECT_THROW(TIniFile(Q(dir / "missing" / "b.ini")).WriteInteger("s", "k", 1), TIniWriteError);
}

// Held writes change the text at once and the file at Flush, all in one; a Flush that cannot
// write throws as a write would.
TEST(IniFile, HeldWritesReachTheFileAtFlush) {
  TempDir dir;
  WriteText(dir / "a.ini", "[s]\nk=1\n");
  TIniFile ini(Q(dir / "a.ini"));
  ini.Hold();
  ini.WriteInteger("s", "k", 2);
  ini.WriteString("t", "x", "y");
  EXPECT_EQ(ini.ReadInteger("s", "k", 0), 2);
  EXPECT_EQ(ReadText(dir / "a.ini"), "[s]\nk=1\n");
  ini.Flush();
  EXPECT_EQ(ReadText(dir / "a.ini"), "[s]\nk=2\n[t]\nx=y\n");
  ini.WriteInteger("s", "k", 3);  // no longer held
  EXPECT_EQ(ReadText(dir / "a.ini"), "[s]\nk=3\n[t]\nx=y\n");

  std::filesystem::create_directory(dir / "b.ini");
  TIniFile blocked(Q(dir / "b.ini"));
  blocked.Hold();
  blocked.WriteInteger("s", "k", 2);
  EXPECT_THROW(blocked.Flush(), TIniWriteError);
}

TEST(IniFile, ReadOnlyFolderOrFileIsNotWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  WriteText(dir / "a.ini", "[s]\nk=1\n");
  const std::string full = (dir / "a.ini").string();
  TIniFile ini(Q(dir / "a.ini"));
  chmod(dir.Path().c_str(), 0555);
  EXPECT_THROW(ini.WriteInteger("s", "k", 2), TIniWriteError);
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(ReadText(dir / "a.ini"), "[s]\nk=1\n");
  EXPECT_EQ(ini.ReadInteger("s", "k", 0), 1);

  // A write-protected file in a writable folder is not replaced behind the user's back.
  chmod(full.c_str(), 0444);
  EXPECT_THROW(ini.WriteInteger("s", "k", 3), TIniWriteError);
  EXPECT_EQ(ReadText(dir / "a.ini"), "[s]\nk=1\n");
}

// A write never leaves a file the next read would refuse: room is made from the end of the
// sections this file has not written to (our own and their keys stay), and a write that cannot
// fit even so fails with the file unchanged.
TEST(IniFile, WritesNeverPassTheReadLimit) {
  TempDir dir;
  const std::filesystem::path file = dir / "a.ini";
  std::string text = "[s]\nmine=1\n[other]\n";
  for (int i = 0; text.size() < kIniMaxFileBytes; ++i) text += "k" + std::to_string(i) + "=v\n";
  const std::string tail = "\n[t]\nx=1\n";
  text.resize(kIniMaxFileBytes - tail.size());
  text += tail;
  WriteText(file, text);
  ASSERT_EQ(std::filesystem::file_size(file), static_cast<uintmax_t>(kIniMaxFileBytes));

  TIniFile ini(Q(file));
  ASSERT_EQ(ini.ReadInteger("t", "x", 0), 1);
  ini.WriteString("s", "added", QString(200, QLatin1Char('a')));
  ini.WriteInteger("t", "x", 2);
  EXPECT_LE(std::filesystem::file_size(file), static_cast<uintmax_t>(kIniMaxFileBytes));
  const TIniFile again(Q(file));
  EXPECT_EQ(again.ReadInteger("s", "mine", 0), 1);
  EXPECT_EQ(again.ReadString("s", "added", "").size(), 200);
  EXPECT_EQ(again.ReadInteger("t", "x", 0), 2);
  EXPECT_EQ(again.ReadString("other", "k0", ""), "v");

  // Our own section alone past the limit: refused, the file as it was.
  text = "[s]\n";
  while (text.size() < kIniMaxFileBytes - 16) text += "k" + std::to_string(text.size()) + "=v\n";
  WriteText(file, text);
  TIniFile full(Q(file));
  EXPECT_THROW(full.WriteString("s", "more", QString(32, QLatin1Char('m'))), TIniWriteError);
  EXPECT_EQ(ReadText(file), text);
  EXPECT_EQ(full.ReadString("s", "more", "-"), "-");
}

// A symbolic link is written through; one that leads nowhere gets its target made only in its
// own folder, never wherever it points.
TEST(IniFile, LinksAreFollowedButNeverMakeFilesElsewhere) {
  TempDir dir, elsewhere;
  namespace fs = std::filesystem;
  WriteText(elsewhere / "real.ini", "[s]\nk=1\n");
  fs::create_symlink(elsewhere / "real.ini", dir / "linked.ini");
  TIniFile(Q(dir / "linked.ini")).WriteInteger("s", "k", 2);
  EXPECT_TRUE(fs::is_symlink(dir / "linked.ini"));
  EXPECT_EQ(ReadText(elsewhere / "real.ini"), "[s]\nk=2\n");

  fs::create_symlink(elsewhere / "missing.ini", dir / "dangling.ini");
  EXPECT_THROW(TIniFile(Q(dir / "dangling.ini")).WriteInteger("s", "k", 3), TIniWriteError);
  EXPECT_FALSE(fs::exists(elsewhere / "missing.ini"));

  fs::create_symlink("beside.ini", dir / "near.ini");
  TIniFile(Q(dir / "near.ini")).WriteInteger("s", "k", 4);
  EXPECT_EQ(TIniFile(Q(dir / "beside.ini")).ReadInteger("s", "k", 0), 4);
}

TEST(IniFile, SurvivesGarbage) {
  TempDir dir;
  std::vector<uint8_t> bytes;
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    bytes.push_back(static_cast<uint8_t>(seed >> 16));
  }
  const std::string tail = "\n[s]\nk=7\n";
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  test::WriteFileBytes(dir / "a.ini", bytes);
  TIniFile ini(Q(dir / "a.ini"));
  EXPECT_EQ(ini.ReadInteger("s", "k", 0), 7);
  ini.WriteInteger("s", "k", 8);
  // Every byte but the changed digit is kept.
  auto after = test::ReadFileBytes(dir / "a.ini");
  ASSERT_EQ(after.size(), bytes.size());
  bytes[bytes.size() - 2] = '8';
  EXPECT_EQ(after, bytes);
}

}  // namespace
}  // namespace clipmint
