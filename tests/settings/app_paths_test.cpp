/*
 * Checks ResolveAppPaths, which chooses the data, help and options locations from the executable's
 * folder, the XDG config home and the home folder. It also checks that SaveOptions creates config
 * folders that do not exist yet. Each case builds its own tree in a fresh temporary folder, so the
 * cases cannot see each other's folders.
 */
#include "settings/app_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/options.h"
#include "settings/text_files.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using test::Q;
using test::ReadText;
using test::TempDir;

// The layouts a copy of the program can have, the executable's folder always being bin/.
TEST(AppPaths, FollowTheLayoutOfTheCopy) {
  // The two flags say which Languages folders exist. installed is the expected result: it is true
  // only when the shared folder exists and no Languages folder sits beside bin.
  struct Case {
    const char* name;
    bool languagesBeside;  // bin/Languages/
    bool languagesShared;  // share/clipmint/Languages/
    bool installed;
  } cases[] = {
      {"build tree or portable copy", true, false, false},
      {"installed", false, true, true},
      {"portable copy inside an install prefix", true, true, false},
      {"bare executable", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    std::filesystem::create_directories(root / "bin");
    if (c.languagesBeside) std::filesystem::create_directories(root / "bin/Languages");
    if (c.languagesShared) std::filesystem::create_directories(root / "share/clipmint/Languages");
    // Paths are compared as plain strings. So bin and the shared folder carry a trailing slash,
    // while config does not and is joined with "/clipmint/Options.ini".
    const QString bin = Q(root / "bin") + '/';
    const QString config = Q(root / "config");

    const TAppPaths paths = ResolveAppPaths(bin, config, Q(root / "home"));
    EXPECT_EQ(paths.Installed, c.installed);
    if (c.installed) {
      // Even though bin/ is writable here, an installed copy never writes into its own tree.
      const QString shared = Q(root / "share/clipmint") + '/';
      EXPECT_EQ(paths.DataDir, shared);
      EXPECT_EQ(paths.HelpDir, shared + "help/");
      EXPECT_EQ(paths.OptionsFile, config + "/clipmint/Options.ini");
    } else {
      EXPECT_EQ(paths.DataDir, bin);
      EXPECT_EQ(paths.HelpDir, bin);
      EXPECT_EQ(paths.OptionsFile, bin + "Options.ini");
    }
  }
}

TEST(AppPaths, ConfigFolderFollowsTheXdgRules) {
  TempDir root;
  std::filesystem::create_directories(root / "share/clipmint/Languages");
  const QString bin = Q(root / "bin") + '/';
  // A trailing slash on the config home is not doubled. An empty or relative config home is passed
  // over in favour of home/.config.
  struct Case {
    QString configHome, home, options;
  } cases[] = {
      {"/cfg", "/home/u", "/cfg/clipmint/Options.ini"},
      {"/cfg/", "/home/u", "/cfg/clipmint/Options.ini"},
      {"", "/home/u", "/home/u/.config/clipmint/Options.ini"},
      {"relative/cfg", "/home/u", "/home/u/.config/clipmint/Options.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configHome.toStdString());
    EXPECT_EQ(ResolveAppPaths(bin, c.configHome, c.home).OptionsFile, c.options);
  }
}

TEST(AppPaths, OptionsGoIntoAConfigFolderThatDoesNotExistYet) {
  TempDir dir;
  const QString file = Q(dir / "config/clipmint/Options.ini");
  TOptions o;
  o.Language = 3;
  SaveOptions(file, o);
  EXPECT_EQ(LoadOptions(file), o);
  // The language index is stored under the key Default.
  EXPECT_NE(ReadText(dir / "config/clipmint/Options.ini").find("Default=3"), std::string::npos);
}

}  // namespace
}  // namespace clipmint
