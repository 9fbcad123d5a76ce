// Where the program finds its files. A portable copy (the build tree, or a folder copied as a
// whole) has its language files beside the executable and keeps everything there. An installed
// program reads its languages and help pages from ../share/clipmint/ and keeps Options.ini in
// the user's configuration folder, never in its install tree. The codec libraries are always
// looked up beside the executable (ProgramCodecLibraryDir), whichever kind the copy is.
#pragma once

#include <QString>

namespace clipmint {

struct TAppPaths {
  bool Installed = false;
  QString DataDir;      // holds Languages/; ends in "/"
  QString HelpDir;      // holds guide-en.htm, guide-zh.htm and about.htm; ends in "/"
  QString OptionsFile;  // the full name of Options.ini
};

// appDir: the executable's folder, ending in "/". configHome and home: the values of
// $XDG_CONFIG_HOME and $HOME (empty when unset); a configHome that is not an absolute path is
// ignored, as the XDG base directory rules ask.
TAppPaths ResolveAppPaths(const QString& appDir, const QString& configHome, const QString& home);

// The paths of the running program: ResolveAppPaths for AppDir and the environment.
TAppPaths AppPaths();

}  // namespace clipmint
