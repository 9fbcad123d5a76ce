// The window's command line: `clipmint [FILE]` opens FILE at start, `clipmint --help` explains.
#pragma once

#include <QString>
#include <QStringList>

namespace clipmint {

struct TAppArguments {
  bool Help = false;
  QString FileName;  // empty: start without a video
  QString Error;     // not empty: the arguments make no sense; nothing else is set
};

// `args` without the program name (and without the options Qt took for itself).
TAppArguments ParseAppArguments(const QStringList& args);

extern const char* const kAppUsage;

}  // namespace clipmint
