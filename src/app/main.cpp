#include <QFile>
#include <QTimer>
#include <cstdio>

#include "app/app_arguments.h"
#include "app/application.h"
#include "app/frm_video_to_gif.h"

int main(int argc, char** argv) {
  // Help needs no display, so it is answered before the application connects to one.
  for (int i = 1; i < argc; ++i)
    if (QLatin1String(argv[i]) == QLatin1String("--help") ||
        QLatin1String(argv[i]) == QLatin1String("-h")) {
      std::fputs(clipmint::kAppUsage, stdout);
      return 0;
    }
  clipmint::TApplication app(argc, argv);
  // Qt has taken its own options (-platform, ...) out of argv by now.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QFile::decodeName(argv[i]);
  const clipmint::TAppArguments arguments = clipmint::ParseAppArguments(args);
  if (!arguments.Error.isEmpty()) {
    std::fprintf(stderr, "clipmint: %s\nTry 'clipmint --help'.\n", qPrintable(arguments.Error));
    return 2;
  }
  clipmint::TFrmVideoToGif window;
  window.show();
  if (!arguments.FileName.isEmpty())
    QTimer::singleShot(0, &window,
                       [&] { window.RunHandler([&] { window.OpenFile(arguments.FileName); }); });
  return app.exec();
}
