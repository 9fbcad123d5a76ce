/*
 * Loads the window's pictures from the compiled-in resources under :/pictures/ and puts them on
 * the window. Every accessor builds a file name and goes through Load, which registers the
 * resources first. ApplyWindowPictures sets the skin, the open picture and the thumb, and the four
 * faces of each listed button.
 */
#include "app/pictures.h"

#include "app/frm_video_to_gif.h"
#include "settings/language.h"

// The resources live in a static library: the linker keeps them only when they are named.
static void InitPictureResources() {
  // A static local is initialised only once, so Q_INIT_RESOURCE runs on the first load alone.
  static const bool done = [] {
    Q_INIT_RESOURCE(pictures);
    return true;
  }();
  (void)done;
}

namespace clipmint {

namespace {

QImage Load(const QString& name) {
  InitPictureResources();
  // A name that is not among the resources gives a null QImage.
  return QImage(QStringLiteral(":/pictures/") + name);
}

QString FaceBase(TFaceKind kind) {
  switch (kind) {
    case TFaceKind::Command:
      return QStringLiteral("command");
    case TFaceKind::Step:
      return QStringLiteral("step");
    case TFaceKind::PreviousKeyFrame:
      return QStringLiteral("prevkey");
    case TFaceKind::NextFrame:
      return QStringLiteral("nextframe");
    case TFaceKind::NextKeyFrame:
      return QStringLiteral("nextkey");
    case TFaceKind::Minimize:
      return QStringLiteral("min");
    case TFaceKind::Close:
      return QStringLiteral("close");
  }
  // This is reached only for a value outside the enum, which falls back to the step faces.
  return QStringLiteral("step");
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addPixmap(QPixmap::fromImage(Load(QStringLiteral("app_icon_%1.png").arg(size))));
  return icon;
}

TFaces ButtonFaces(TFaceKind kind) {
  const QString base = FaceBase(kind);
  auto face = [&](const char* state) {
    // Face files are named base_state.png; for example, the Step kind in its hot state loads
    // "step_hot.png".
    return QPixmap::fromImage(Load(base + QLatin1Char('_') + QLatin1String(state) + ".png"));
  };
  // The order normal, hot, pressed, disabled matches the fields of TFaces.
  return {face("normal"), face("hot"), face("pressed"), face("disabled")};
}

QImage SkinPicture() { return Load(QStringLiteral("skin.png")); }

QImage OpenVideoPicture() { return Load(QStringLiteral("open_video.png")); }

QImage TrackThumbPicture(bool enabled) {
  return Load(enabled ? QStringLiteral("thumb_normal.png") : QStringLiteral("thumb_disabled.png"));
}

QImage FlagPicture(int languageIndex) {
  return Load(QLatin1String(LanguageRow(languageIndex).Flag) + ".png");
}

QList<QImage> LanguageFlags() {
  QList<QImage> flags;
  // There is one flag per kLanguages row, in table order, chosen by the row's Index.
  for (const TLanguageRow& row : kLanguages) flags << FlagPicture(row.Index);
  return flags;
}

void ApplyWindowPictures(TFrmVideoToGif& w) {
  w.ImageBkPic->SetPicture(SkinPicture());
  w.ImageViewBk->SetPicture(OpenVideoPicture());
  w.TrackBarPlay->SetThumbPictures(TrackThumbPicture(true), TrackThumbPicture(false));
  const struct {
    TBitmapButton* button;
    TFaceKind kind;
  } dress[] = {
      {w.BtnOpen, TFaceKind::Command},
      {w.BtnSave, TFaceKind::Command},
      {w.BtnHelp, TFaceKind::Command},
      {w.BtnSetStart, TFaceKind::Step},
      {w.BtnSetEnd, TFaceKind::Step},
      {w.BtnCancel, TFaceKind::Step},
      {w.BtnCopy, TFaceKind::Step},
      {w.BtnShowInFolder, TFaceKind::Step},
      {w.BtnPrvKeyFrame, TFaceKind::PreviousKeyFrame},
      {w.BtnNextFrame, TFaceKind::NextFrame},
      {w.BtnNextKeyFrame, TFaceKind::NextKeyFrame},
      {w.BtnSysMinSize, TFaceKind::Minimize},
      {w.BtnSysClose, TFaceKind::Close},
  };
  for (const auto& [button, kind] : dress) {
    const TFaces f = ButtonFaces(kind);
    button->SetFaces(f.normal, f.hot, f.pressed, f.disabled);
    // Buttons of the frame-step and title kinds are set to no glyph; Command and Step buttons keep
    // their glyph setting.
    if (kind != TFaceKind::Command && kind != TFaceKind::Step)
      button->SetGlyph(TBitmapButton::TGlyph::None);
  }
}

}  // namespace clipmint
