#include "app/application.h"
#include "app/frm_video_to_gif.h"

int main(int argc, char** argv) {
  clipmint::TApplication app(argc, argv);
  clipmint::TFrmVideoToGif window;
  window.show();
  return app.exec();
}
