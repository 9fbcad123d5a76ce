/*
 * Turns the window's command-line arguments into a TAppArguments: a help flag, at most one file
 * name, or an error text that ends parsing at the first bad argument. Options are recognised only
 * until a lone "--"; after it every argument is taken as a file name, and a second file is still
 * an error.
 */
#include "app/app_arguments.h"

namespace clipmint {

const char* const kAppUsage =
    "usage: clipmint [FILE]\n"
    "\n"
    "Clipmint turns a clip of a video into an animated GIF: open a video, step to the first\n"
    "and the last picture of the clip, mark them with Set Start and Set End, choose size,\n"
    "speed, frame rate, colours and looping, and save the GIF. Space plays the clip as the GIF\n"
    "will move; the GIF panel shows an estimate of the file's size.\n"
    "\n"
    "  FILE        the video to open at start (a video can also be dropped on the window)\n"
    "  -h, --help  show this text and exit\n"
    "\n"
    "clipmint-cli makes the same GIFs without a window (clipmint-cli --help).\n";

TAppArguments ParseAppArguments(const QStringList& args) {
  TAppArguments result;
  bool options = true;
  for (const QString& arg : args) {
    if (options && arg == QLatin1String("--")) {
      options = false;
    } else if (options && (arg == QLatin1String("-h") || arg == QLatin1String("--help"))) {
      result.Help = true;
    } else if (options && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
      // A lone "-" has size 1, so it is not an option here and falls through to be taken as a file
      // name.
      return {false, {}, QStringLiteral("unknown option ") + arg};
    } else if (!result.FileName.isEmpty()) {
      return {false,
              {},
              QStringLiteral("one file at a time ('") + result.FileName + QStringLiteral("', '") +
                  arg + QStringLiteral("')")};
    } else {
      result.FileName = arg;
    }
  }
  return result;
}

}  // namespace clipmint
