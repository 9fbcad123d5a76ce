// Where clipmint-cli's GIF goes: never harming what the run did not write. Outputs that are not
// files, existing files kept on failure and replaced only by a finished GIF, links followed,
// standard output, folders, and sizes refused before anything is written.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::FixturePath;
using test::IsGif;
using test::kCli;
using test::ReadText;
using test::RunCli;
using test::RunProgram;
using test::TempDir;

// The names in a folder besides the test's own stdout and stderr files.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "stdout.txt" && name != "stderr.txt") names.insert(name);
  }
  return names;
}

// What lies at a name, without following it: its type and, for a link, where it points.
std::string Describe(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(path).string();
  return std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_rdev);
}

class CliOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kCli)) GTEST_SKIP() << "clipmint-cli is not built";
  }
  // clipmint-cli under a shell that first applies `limits` (ulimit lines).
  CliResult RunLimited(const std::string& limits, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", limits + "; exec \"$0\" \"$@\"",
                                     kCli.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(dir_, argv);
  }
  const std::string video_ = FixturePath("h264_gop10.mp4").string();
  TempDir dir_;
};

// Devices, FIFOs and sockets, directly or through a link, are refused at once (no open that
// could block) and are still there afterwards, untouched.
TEST_F(CliOutputTest, RefusesWhatIsNotAFileAndLeavesItAlone) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
  };
  const std::vector<Case> cases = {
      {"fifo", [](const fs::path& p) { return mkfifo(p.c_str(), 0644) == 0; }},
      {"socket",
       [](const fs::path& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
         const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(fd);
         return bound;
       }},
      // The node of /dev/full, where every write fails; making it takes root.
      {"device",
       [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }},
      {"link to a device", [](const fs::path& p) { return symlink("/dev/full", p.c_str()) == 0; }},
      {"link to a fifo",
       [](const fs::path& p) {
         return mkfifo((p.string() + ".target").c_str(), 0644) == 0 &&
                symlink((p.filename().string() + ".target").c_str(), p.c_str()) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / (std::string(c.name) + ".gif");
    if (!c.make(out)) {
      std::printf("skipped '%s': %s\n", c.name, std::strerror(errno));
      continue;
    }
    const std::string before = Describe(out);
    const std::set<std::string> names = Names(dir_.Path());
    const CliResult r = RunCli(dir_, {video_, "-o", out.string()}, {}, std::chrono::seconds(60));
    EXPECT_EQ(r.code, 6) << r.err;
    EXPECT_NE(r.err.find("not a file"), std::string::npos) << r.err;
    EXPECT_EQ(Describe(out), before);
    EXPECT_EQ(Names(dir_.Path()), names);
  }
}

// An existing file stays exactly as it was when the run fails, whatever the reason: a size no
// GIF can have, a size whose memory is refused (under a memory limit the export itself could
// not live with, so the refusal cannot have tried to allocate), an empty clip, a write that
// fails half-way. A new file is removed when the write fails, and no temporary file stays.
TEST_F(CliOutputTest, FailedRunsKeepTheExistingFile) {
  struct Case {
    const char* name;
    std::string limits;
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // 1.5 GB of address space holds the libraries and threads but not a 65535 x 65535 picture.
  // AddressSanitizer reserves terabytes of address space for itself, so there it goes without.
#ifdef __SANITIZE_ADDRESS__
  const std::string memory = ":";
#else
  const std::string memory = "ulimit -v 1500000";
#endif
  // Files past 8 blocks cannot grow; the signal that would end the process is ignored, so the
  // write fails with an error instead.
  const std::string fileSize = "trap '' XFSZ; ulimit -f 8";
  const std::vector<Case> cases = {
      {"wider than a GIF",
       memory,
       {FixturePath("wide.mkv").string(), "--size", "100"},
       2,
       "choose a smaller --size"},
      {"too much memory", memory, {video_, "--size", "65535x65535"}, 2, "working memory"},
      {"no picture in the clip",
       memory,
       {video_, "--start", "0.50", "--end", "0.51"},
       5,
       "no picture"},
      {"write fails", fileSize, {video_, "--size", "100", "--keep-every", "1"}, 6, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(existing ? "existing output" : "new output");
      const fs::path out = dir_ / "w.gif";
      fs::remove(out);
      if (existing) test::WriteFileBytes(out, {'k', 'e', 'e', 'p'});
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"-o", out.string()});
      const CliResult r = RunLimited(c.limits, args);
      EXPECT_EQ(r.code, c.code) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(existing ? ReadText(out) : Describe(out), existing ? "keep" : "missing");
      EXPECT_EQ(Names(dir_.Path()).size(), existing ? 1u : 0u);
    }
  }
}

// An existing file is replaced by the finished GIF and keeps its permissions; a link is
// followed and stays a link, its target created or replaced.
TEST_F(CliOutputTest, ReplacesFilesAndFollowsLinks) {
  fs::create_directory(dir_ / "sub");
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* output;
    const char* written;  // where the GIF must land
  };
  const std::vector<Case> cases = {
      {"existing file",
       [&] {
         test::WriteFileBytes(dir_ / "a.gif", {'o', 'l', 'd'});
         chmod((dir_ / "a.gif").c_str(), 0640);
       },
       "a.gif", "a.gif"},
      {"link to an existing file",
       [&] {
         test::WriteFileBytes(dir_ / "sub" / "b.gif", {'o', 'l', 'd'});
         fs::create_symlink("sub/b.gif", dir_ / "b-link.gif");
       },
       "b-link.gif", "sub/b.gif"},
      {"link to a link to nothing yet",
       [&] {
         fs::create_symlink("c.gif", dir_ / "sub" / "c-link.gif");
         fs::create_symlink("sub/c-link.gif", dir_ / "c-link2.gif");
       },
       "c-link2.gif", "sub/c.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const std::string link = Describe(dir_ / c.output);
    const CliResult r = RunCli(dir_, {video_, "-o", (dir_ / c.output).string(), "--end", "0.5"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsGif(dir_ / c.written));
    // A link is still the same link.
    EXPECT_EQ(Describe(dir_ / c.output), link);
  }
  EXPECT_EQ(fs::status(dir_ / "a.gif").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // No temporary file stays behind.
  EXPECT_EQ(Names(dir_.Path()),
            (std::set<std::string>{"a.gif", "b-link.gif", "c-link2.gif", "sub"}));
  EXPECT_EQ(Names(dir_ / "sub"), (std::set<std::string>{"b.gif", "c-link.gif", "c.gif"}));
}

// "-o -" sends the very bytes of a file export to standard output; a folder takes the input's
// name with .gif, but never over the input itself.
TEST_F(CliOutputTest, StandardOutputAndFolders) {
  const std::vector<std::string> settings = {"--end", "0.8", "--colors", "16"};
  std::vector<std::string> args = {video_, "-o", (dir_ / "file.gif").string()};
  args.insert(args.end(), settings.begin(), settings.end());
  ASSERT_EQ(RunCli(dir_, args).code, 0);
  const std::string file = ReadText(dir_ / "file.gif");

  args = {video_, "-o", "-"};
  args.insert(args.end(), settings.begin(), settings.end());
  CliResult r = RunCli(dir_, args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out == file) << r.out.size() << " bytes, not " << file.size();

  // Never a GIF onto a terminal: `script` gives the run one as its standard output.
  if (fs::exists("/usr/bin/script")) {
    r = RunProgram(
        dir_, {"/usr/bin/script", "-qec", kCli.string() + " " + video_ + " -o -", "/dev/null"});
    EXPECT_EQ(r.code, 6) << r.out;
    EXPECT_NE(r.out.find("standard output is a terminal"), std::string::npos) << r.out;
  }

  fs::create_directory(dir_ / "gifs");
  args = {video_, "-o", (dir_ / "gifs").string()};
  args.insert(args.end(), settings.begin(), settings.end());
  r = RunCli(dir_, args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadText(dir_ / "gifs" / "h264_gop10.gif"), file);

  // A video that happens to be called .gif, written into its own folder.
  fs::copy_file(video_, dir_ / "gifs" / "clip.gif");
  r = RunCli(dir_, {(dir_ / "gifs" / "clip.gif").string(), "-o", (dir_ / "gifs/").string()});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("overwrite the input"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(dir_ / "gifs" / "clip.gif"), ReadText(video_));
}

// What is written to standard output and lost there (a full disk, a closed descriptor) makes the
// run fail with the write-failure code and a message, whatever was being written; a GIF written
// to a file stays.
TEST_F(CliOutputTest, LostStandardOutputIsAWriteFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_directory(dir_ / "gifs");
  struct Case {
    const char* name;
    const char* redirect;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"--info", "exec >/dev/full", {video_, "--info"}},
      {"--info, closed", "exec >&-", {video_, "--info"}},
      {"--estimate --json", "exec >/dev/full", {video_, "--estimate", "--json", "--end", "0.3"}},
      {"--help", "exec >/dev/full", {"--help"}},
      {"--json export",
       "exec >/dev/full",
       {video_, "-o", (dir_ / "json.gif").string(), "--json", "--end", "0.3"}},
      {"batch summary",
       "exec >/dev/full",
       {video_, FixturePath("mpeg4.avi").string(), "-o", (dir_ / "gifs").string(), "--end", "0.3"}},
      {"batch --json, closed",
       "exec >&-",
       {video_, FixturePath("mpeg4.avi").string(), "-o", (dir_ / "gifs").string(), "--json",
        "--end", "0.3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r = RunLimited(c.redirect, c.args);
    EXPECT_EQ(r.code, 6) << r.err;
    EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(IsGif(dir_ / "json.gif"));
  EXPECT_TRUE(IsGif(dir_ / "gifs" / "mpeg4.gif"));
}

// SIGKILL at any stage of an export leaves nothing, a valid file or the old file: never an empty
// or half-written file under the output's name, never a temporary beside it. Each stage is
// reached by watching the files the run has open in the output's folder. A GIF is valid after
// every frame; an MP4 only once its index is written at the end, so it never shows early.
TEST_F(CliOutputTest, KillsLeaveOnlyValidFilesOrTheOldFile) {
  fs::create_directory(dir_ / "in");
  const fs::path video = dir_ / "in" / "long.mp4";
  ASSERT_TRUE(test::MakeLongVideo(video));
  const fs::path folder = dir_ / "out";
  struct Format {
    const char* name;
    uintmax_t manyBytes;
    std::function<bool(const fs::path&)> valid;
  };
  const Format formats[] = {
      {"out.gif", 300000, [](const fs::path& file) { return IsGif(file); }},
      {"out.mp4", 30000, [](const fs::path& file) { return test::ProbeFrames(file) > 0; }},
  };
  struct Stage {
    const char* name;
    std::function<bool(pid_t, uintmax_t)> reached;
  };
  auto openSize = [&](pid_t pid) { return test::OpenFileSizeIn(pid, folder); };
  const std::vector<Stage> stages = {
      {"at once", [](pid_t, uintmax_t) { return true; }},
      {"output open", [&](pid_t pid, uintmax_t) { return openSize(pid).has_value(); }},
      {"first bytes", [&](pid_t pid, uintmax_t) { return openSize(pid).value_or(0) > 0; }},
      {"many frames", [&](pid_t pid, uintmax_t many) { return openSize(pid).value_or(0) > many; }},
  };
  for (const Format& format : formats) {
    const fs::path out = folder / format.name;
    for (const bool existing : {false, true}) {
      for (const Stage& stage : stages) {
        SCOPED_TRACE(std::string(format.name) + (existing ? ", replacing, " : ", new, ") +
                     stage.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        if (existing) test::WriteFileBytes(out, {'o', 'l', 'd'});
        const pid_t pid = test::SpawnCli({video.string(), "-o", out.string(), "--size", "100",
                                          "--keep-every", "1", "--colors", "256"},
                                         "/dev/null", "/dev/null");
        ASSERT_GT(pid, 0);
        test::WaitFor(pid, [&] { return stage.reached(pid, format.manyBytes); });
        kill(pid, SIGKILL);
        test::WaitExit(pid);
        const std::set<std::string> names = Names(folder);
        if (existing) {
          EXPECT_EQ(names, std::set<std::string>{format.name});
          EXPECT_EQ(ReadText(out), "old");
        } else if (!names.empty()) {
          EXPECT_EQ(names, std::set<std::string>{format.name});
          EXPECT_TRUE(format.valid(out)) << fs::file_size(out) << " bytes";
        }
      }
    }
  }
}

// A hidden temporary of ours that a killed run left behind (no run holds it locked any more) is
// removed by the next run into that folder; one a live run holds, and other programs' files, stay.
TEST_F(CliOutputTest, NextRunRemovesStaleTemporaries) {
  const std::vector<std::string> stale = {".a.gif.clipmint-Ab12Cd", ".b.webp.clipmint-000000"};
  const std::vector<std::string> kept = {".c.gif.clipmint-Xy34Zw",  // held by a live run
                                         ".d.gif.Qw56Er", ".e.gif.clipmint-toolong", "f.gif"};
  for (const auto& list : {stale, kept})
    for (const std::string& name : list) test::WriteFileBytes(dir_ / name, {'G', 'I', 'F'});
  const int held = open((dir_ / kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const CliResult r = RunCli(dir_, {video_, "-o", (dir_ / "out.gif").string(), "--end", "0.3"});
  close(held);
  ASSERT_EQ(r.code, 0) << r.err;
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("out.gif");
  EXPECT_EQ(Names(dir_.Path()), expected);
}

// Replacing keeps the old file's owner and group (here, as root, always) and its permissions
// without setuid and setgid; its other hard links keep the old content, and the run says so. A
// folder that refuses the new file is named in the message.
TEST_F(CliOutputTest, ReplacingKeepsOwnerAndDropsSetuid) {
  const fs::path old = dir_ / "old.gif";
  test::WriteFileBytes(old, {'o', 'l', 'd'});
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(old.c_str(), 1234, 2345), 0);
  }
  ASSERT_EQ(chmod(old.c_str(), 06750), 0);
  fs::create_hard_link(old, dir_ / "other.gif");
  CliResult r = RunCli(dir_, {video_, "-o", old.string(), "--end", "0.3"});
  ASSERT_EQ(r.code, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
  }
  EXPECT_TRUE(IsGif(old));
  EXPECT_EQ(ReadText(dir_ / "other.gif"), "old");
  EXPECT_NE(r.err.find("1 other name(s) (hard links); they keep the old content"),
            std::string::npos)
      << r.err;

  r = RunCli(dir_, {video_, "-o", (dir_ / "none" / "x.gif").string()});
  EXPECT_EQ(r.code, 6);
  EXPECT_NE(r.err.find("folder '" + (dir_ / "none").string() + "'"), std::string::npos) << r.err;
}

// "--" ends the options, so an input may start with a dash.
TEST_F(CliOutputTest, DoubleDashEndsTheOptions) {
  fs::copy_file(video_, dir_ / "-clip.mp4");
  CliResult r = RunCli(dir_, {"-o", "out.gif", "-clip.mp4", "--end", "0.5"}, dir_.Path().string());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown option -clip.mp4"), std::string::npos) << r.err;
  r = RunCli(dir_, {"-o", "out.gif", "--end", "0.5", "--", "-clip.mp4"}, dir_.Path().string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(IsGif(dir_ / "out.gif"));
}

}  // namespace
}  // namespace clipmint
