/*
 * Checks LoadOptions and SaveOptions on Options.ini. It covers the defaults written to a fresh
 * file, parsing and clamping of stored values, and in-place updates that keep a file's other
 * content. It also covers optional keys that are written only after they are first set, errors on
 * files that cannot be written, and refusal to read or replace FIFOs, device links and files over
 * kIniMaxFileBytes. LoadFrom writes a text to a temporary file and loads it back.
 */
#include "settings/options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "settings/ini_file.h"
#include "settings/language.h"
#include "settings/text_files.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using test::Q;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// The temporary folder is removed when dir leaves scope, after LoadOptions has already read the
// file.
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
  // A fresh file gets the GIF keys in this order, then the LANGUAGE section. Optional keys such as
  // BestQuality, Lossy, FitFor, Direction, Format, the caption keys and the folders do not appear.
  EXPECT_EQ(ReadText(dir / "Options.ini"),
            "[GIF]\nSize=4\nWidth=0\nHeight=0\nSizeType=0\nSpeed=5\nFrameCount=3\nColor=4\n"
            "Loop=1\n[LANGUAGE]\nDefault=1\n");
}

TEST(Options, MissingOrUnreadableFileGivesTheDefaults) {
  TempDir dir;
  EXPECT_EQ(LoadOptions(Q(dir / "Options.ini")), TOptions{});
  std::filesystem::create_directory(dir / "Folder.ini");
  EXPECT_EQ(LoadOptions(Q(dir / "Folder.ini")), TOptions{});
  // The length 11 is given explicitly because the text begins with a NUL byte.
  EXPECT_EQ(LoadFrom(std::string("\0\xff\xfe[GIF\n=\n\n", 11)), TOptions{});
}

TEST(Options, ReadsAndCorrectsStoredValues) {
  const struct {
    const char* text;
    // Designated initializers set only the named fields, so every other field keeps its default.
    // Out-of-range values are clamped. For example, Language 8 or -1 becomes 0, Width 20000
    // becomes 10000, Size 9 becomes 5, Lossy 400 becomes 100, and SizeType is held to -1..2. Loop
    // is true for any non-zero number. Text that is not a number, an empty value or an overflowing
    // number leaves the default, so Loop=yes stays true while BestQuality=yes stays false.
    TOptions expected;
  } cases[] = {
      {"[LANGUAGE]\nDefault=7", {.Language = 7}},
      {"[LANGUAGE]\nDefault=8", {.Language = 0}},
      {"[LANGUAGE]\nDefault=-1", {.Language = 0}},
      {"[LANGUAGE]\nDefault=German", {.Language = 0}},
      {"[language]\ndefault=0x6", {.Language = 6}},
      {"[GIF]\nLoop=2", {.Gif = {.Loop = true}}},
      {"[GIF]\nLoop=0", {.Gif = {.Loop = false}}},
      {"[GIF]\nLoop=yes", {.Gif = {.Loop = true}}},
      {"[GIF]\nSizeType=-4", {.Gif = {.ResizeIndex = -1}}},
      {"[GIF]\nSizeType=3", {.Gif = {.ResizeIndex = 2}}},
      {"[GIF]\nSizeType=9", {.Gif = {.ResizeIndex = 2}}},
      {"[GIF]\nWidth=20000\nHeight=-5", {.Gif = {.CustomWidth = 10000, .CustomHeight = 0}}},
      {"[GIF]\nWidth=$140\nHeight=X00F0", {.Gif = {.CustomWidth = 320, .CustomHeight = 240}}},
      {"[GIF]\nSize=9\nSpeed=-3\nFrameCount=10\nColor=7",
       {.Gif = {.SizeIndex = 5, .SpeedIndex = 0, .FrameCountIndex = 9, .ColorIndex = 6}}},
      {"[GIF]\nSize=99999999999\nSpeed=\nColor=four", {}},
      {"[GIF]\nBestQuality=1", {.Gif = {.BestQuality = true}}},
      {"[gif]\nbestquality=0", {.Gif = {.BestQuality = false}}},
      {"[GIF]\nBestQuality=yes", {.Gif = {.BestQuality = false}}},
      {"[GIF]\nLossy=60", {.Gif = {.Lossy = 60}}},
      {"[GIF]\nLossy=400", {.Gif = {.Lossy = 100}}},
      {"[GIF]\nLossy=-3", {.Gif = {.Lossy = 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadFrom(c.text), c.expected) << c.text;
}

TEST(Options, SurviveARestartInsideAnExistingFile) {
  TempDir dir;
  WriteText(dir / "Options.ini",
            "; written by hand\n[Window]\nLeft=100\n\n[GIF]\nSize=1\nSpeed=2 ; odd\nExtra=yes\n");
  TOptions o;
  o.Language = 3;
  o.Gif.SizeIndex = 5;
  o.Gif.CustomWidth = 320;
  o.Gif.CustomHeight = 240;
  o.Gif.Loop = false;
  SaveOptions(Q(dir / "Options.ini"), o);
  EXPECT_EQ(LoadOptions(Q(dir / "Options.ini")), o);
  // Existing lines keep their places: the comment, the Window section, the blank line and Extra.
  // Size and Speed are replaced where they stand. New GIF keys follow the last GIF line in write
  // order, and the LANGUAGE section is added at the end of the file.
  EXPECT_EQ(ReadText(dir / "Options.ini"),
            "; written by hand\n[Window]\nLeft=100\n\n[GIF]\nSize=5\nSpeed=5\nExtra=yes\n"
            "Width=320\nHeight=240\nSizeType=0\nFrameCount=3\nColor=4\nLoop=0\n"
            "[LANGUAGE]\nDefault=3\n");
}

// Best quality, the lossy level and "Fit for" reach the file only once set (the file of a first run
// stays as it was), and going back to the default afterwards is stored too.
TEST(Options, ChoicesWrittenOnceSetRoundTrip) {
  TempDir dir;
  const QString file = Q(dir / "Options.ini");
  TOptions o;
  o.Language = 1;
  o.Gif.BestQuality = true;
  o.Gif.Lossy = 60;
  o.Gif.FitForIndex = kFitForCustomIndex;
  o.Gif.FitForKB = 2500;
  SaveOptions(file, o);
  EXPECT_EQ(LoadOptions(file), o);
  // The written FitFor=7 is kFitForCustomIndex.
  EXPECT_EQ(ReadText(dir / "Options.ini"),
            "[GIF]\nSize=4\nWidth=0\nHeight=0\nSizeType=0\nSpeed=5\nFrameCount=3\nColor=4\n"
            "Loop=1\nBestQuality=1\nLossy=60\nFitFor=7\nFitForKB=2500\n[LANGUAGE]\nDefault=1\n");
  o.Gif.BestQuality = false;
  o.Gif.Lossy = 0;
  o.Gif.FitForIndex = 0;
  o.Gif.FitForKB = kFitForCustomChoice.Default;
  SaveOptions(file, o);
  EXPECT_EQ(LoadOptions(file), o);
  // Once present, these keys are rewritten even at their default values, so FitForKB keeps its
  // default of 10000 in the file.
  EXPECT_NE(
      ReadText(dir / "Options.ini").find("BestQuality=0\nLossy=0\nFitFor=0\nFitForKB=10000\n"),
      std::string::npos);
  // FitFor 99 clamps to the custom index, and FitForKB 0 clamps up to the custom choice's Min.
  WriteText(dir / "Options.ini", "[GIF]\nFitFor=99\nFitForKB=0\n");
  EXPECT_EQ(LoadOptions(file).Gif.FitForIndex, kFitForCustomIndex);
  EXPECT_EQ(LoadOptions(file).Gif.FitForKB, kFitForCustomChoice.Min);
}

// Direction: not written while forward, kept once set (also back to forward), clamped on read.
TEST(Options, DirectionWrittenOnceSet) {
  TempDir dir;
  const QString file = Q(dir / "Options.ini");
  TOptions o;
  o.Gif.DirectionIndex = 2;
  SaveOptions(file, o);
  EXPECT_EQ(LoadOptions(file), o);
  EXPECT_NE(ReadText(dir / "Options.ini").find("Direction=2\n"), std::string::npos);
  o.Gif.DirectionIndex = 0;
  SaveOptions(file, o);
  EXPECT_EQ(LoadOptions(file), o);
  EXPECT_NE(ReadText(dir / "Options.ini").find("Direction=0\n"), std::string::npos);
  WriteText(dir / "Options.ini", "[GIF]\nDirection=9\n");
  // Direction 9 clamps to 2.
  EXPECT_EQ(LoadOptions(file).Gif.DirectionIndex, 2);
}

// The save dialog's type and the WebP and MP4 choices: not written while untouched, kept once
// set (also back to the default), clamped on read.
TEST(Options, FormatChoicesWrittenOnceSet) {
  TempDir dir;
  const QString file = Q(dir / "Options.ini");
  TOptions o;
  SaveOptions(file, o);
  // An untouched default save writes none of these keys.
  for (const char* key : {"Format=", "Lossless=", "Crf="})
    EXPECT_EQ(ReadText(dir / "Options.ini").find(key), std::string::npos) << key;
  o.Gif.FormatIndex = 2;
  o.Gif.Lossless = true;
  o.Gif.Crf = 30;
  SaveOptions(file, o);
  EXPECT_EQ(LoadOptions(file), o);
  // Going back to the defaults rewrites the keys that already exist, so Crf=23 is stored.
  o.Gif = TGifControls{};
  SaveOptions(file, o);
  EXPECT_EQ(LoadOptions(file), o);
  for (const char* line : {"Format=0\n", "Lossless=0\n", "Crf=23\n"})
    EXPECT_NE(ReadText(dir / "Options.ini").find(line), std::string::npos) << line;
  WriteText(dir / "Options.ini", "[GIF]\nFormat=9\nCrf=99\n");
  // Format 9 clamps to 2, and Crf 99 clamps to 51.
  EXPECT_EQ(LoadOptions(file).Gif.FormatIndex, 2);
  EXPECT_EQ(LoadOptions(file).Gif.Crf, 51);
}

// The caption's position, size and colour: written once set, read back within their ranges; the
// text never reaches the file.
TEST(Options, CaptionChoicesWrittenOnceSetButNeverItsText) {
  TempDir dir;
  const QString file = Q(dir / "Options.ini");
  TOptions o;
  SaveOptions(file, o);
  EXPECT_EQ(ReadText(dir / "Options.ini").find("Caption"), std::string::npos);
  o.Gif.CaptionPositionIndex = 0;
  o.Gif.CaptionSize = 25;
  o.Gif.CaptionColor = 0xFFA500;
  o.Gif.CaptionText = "secret";
  SaveOptions(file, o);
  const std::string text = ReadText(dir / "Options.ini");
  // The colour is stored as # followed by six hex digits.
  for (const char* line : {"CaptionPosition=0\n", "CaptionSize=25\n", "CaptionColor=#FFA500\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("secret"), std::string::npos);
  o.Gif.CaptionText.clear();
  // The loaded text is always empty, so the expected options drop it before comparing.
  EXPECT_EQ(LoadOptions(file), o);
  WriteText(dir / "Options.ini",
            "[GIF]\nCaptionSize=99\nCaptionColor=nonsense\nCaptionPosition=7\n");
  const TGifControls read = LoadOptions(file).Gif;
  // An out-of-range size clamps to 30, an unreadable colour becomes white, and position 7 reads as
  // 1.
  EXPECT_EQ(read.CaptionSize, 30);
  EXPECT_EQ(read.CaptionColor, 0xFFFFFFu);
  EXPECT_EQ(read.CaptionPositionIndex, 1);
}

TEST(Options, LastFoldersAreWrittenOnlyOnceKnown) {
  TempDir dir;
  TOptions o;
  o.LastOpenFolder = QString::fromUtf8("/home/ana/Vídeos de verano");
  SaveOptions(Q(dir / "Options.ini"), o);
  EXPECT_EQ(LoadOptions(Q(dir / "Options.ini")), o);
  // Non-ASCII characters in a folder are stored as UTF-8. LastOpenFolder follows Loop, and
  // Default=0 is the language of a default TOptions.
  EXPECT_EQ(ReadText(dir / "Options.ini"),
            "[GIF]\nSize=4\nWidth=0\nHeight=0\nSizeType=0\nSpeed=5\nFrameCount=3\nColor=4\n"
            "Loop=1\nLastOpenFolder=/home/ana/V\xC3\xAD"
            "deos de verano\n[LANGUAGE]\nDefault=0\n");
  o.LastSaveFolder = QStringLiteral("/tmp/gifs");
  // The second folder goes into the file that already exists and must come back together with the
  // first.
  SaveOptions(Q(dir / "Options.ini"), o);
  EXPECT_EQ(LoadOptions(Q(dir / "Options.ini")), o);
}

TEST(Options, UnwritableFileReportsTheFullNameAndWritesNothingAfter) {
  TempDir dir;
  // A folder in place of the file makes every write fail.
  std::filesystem::create_directory(dir / "Options.ini");
  const std::string full = (dir / "Options.ini").string();
  try {
    SaveOptions(Q(dir / "Options.ini"), TOptions{});
    ADD_FAILURE() << "no error";
  } catch (const TIniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + full);
  }
  // After the failure the folder is still empty, and no temporary file is left beside it: dir
  // holds only that one entry.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "Options.ini"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Names that hold no settings file: each reads as absent, without blocking or growing, and is
// never replaced by a write. The language files are read by the same layer.
TEST(Options, HostileNamesReadAsAbsentAndAreNeverReplaced) {
  TempDir dir;
  namespace fs = std::filesystem;
  // Three names: a FIFO, which would block a plain open; a link to /dev/zero, which never ends;
  // and a file larger than kIniMaxFileBytes.
  const fs::path fifo = dir / "fifo.ini", zero = dir / "zero.ini", big = dir / "big.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", zero);
  // The padding alone is kIniMaxFileBytes long, so the file is over the limit even though its
  // first lines are valid settings.
  WriteText(big, "[GIF]\nColor=6\n[FrmVideoToGif]\nBtnOpen.Caption=x\n;" +
                     std::string(kIniMaxFileBytes, 'x'));
  const std::string bigText = ReadText(big);
  for (const fs::path& name : {fifo, zero, big}) {
    SCOPED_TRACE(name.filename().string());
    // A read that blocks on the FIFO is let go by a writer coming and going, so that a failure
    // ends the test instead of hanging it.
    auto read = std::async(std::launch::async, [&] {
      return std::pair(LoadOptions(Q(name)), ReadLanguageLines(Q(name)));
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "blocked";
      // O_NONBLOCK keeps this open from waiting in turn. Opening and closing a writer lets a
      // reader blocked in its own open go on.
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
    // get waits until the read has returned, whether it finished by itself or was let go.
    const auto [options, lines] = read.get();
    EXPECT_EQ(options, TOptions{});
    EXPECT_TRUE(lines.isEmpty());
    // Each write is refused; the lines after the loop confirm that the FIFO, the link and the big
    // file are untouched.
    EXPECT_THROW(SaveOptions(Q(name), TOptions{}), TIniWriteError);
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(fs::read_symlink(zero), "/dev/zero");
  EXPECT_EQ(ReadText(big), bigText);

  // Right at the limit the file is still read.
  std::string text = "[GIF]\nColor=6\n;";
  // A file of exactly kIniMaxFileBytes is still read, so the limit is inclusive.
  text.resize(kIniMaxFileBytes, 'x');
  WriteText(big, text);
  EXPECT_EQ(LoadOptions(Q(big)).Gif.ColorIndex, 6);
}

TEST(Options, AppDirIsTheExecutablesFolder) {
  const QString dir = GetAppDir();
  EXPECT_TRUE(dir.endsWith('/'));
  // Both sides are made canonical, so links in either path do not affect the comparison.
  // /proc/self/exe names the running test binary on Linux.
  EXPECT_EQ(
      std::filesystem::canonical(dir.toStdString()),
      std::filesystem::canonical(std::filesystem::read_symlink("/proc/self/exe").parent_path()));
}

}  // namespace
}  // namespace clipmint
