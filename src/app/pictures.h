// The window's pictures, drawn by assets/make-assets and compiled in as Qt resources: the skin,
// the faces of the bitmap buttons, the open picture, the track-bar thumb and the seven flags.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>

namespace clipmint {

class TFrmVideoToGif;

// Which set of faces a button wears. Command: the 126 × 36 white-on-blue buttons; Step: the
// 100 × 26 light buttons with a caption; the three frame-step buttons carry their glyph in the
// face; Minimize (33 × 20) and Close (47 × 20) sit on the title band.
enum class TFaceKind { Command, Step, PreviousKeyFrame, NextFrame, NextKeyFrame, Minimize, Close };

struct TFaces {
  QPixmap normal, hot, pressed, disabled;
};

TFaces ButtonFaces(TFaceKind kind);

// The 100 × 100 skin the background is painted from.
QImage SkinPicture();
// The 128 × 128 picture of the empty preview that invites a click to open a video.
QImage OpenVideoPicture();
// The 11 × 19 track-bar thumb.
QImage TrackThumbPicture(bool enabled);
// The 18 × 13 flag of a language, by LanguageIndex (1 English … 7 Japanese; others: English),
// and all seven in menu order.
QImage FlagPicture(int languageIndex);
QList<QImage> LanguageFlags();
// The program's icon in every size it is drawn in (16 … 256 px), the same as the desktop's.
QIcon AppIcon();

// Dresses the window: the skin picture of ImageBkPic, the faces of every bitmap button, the open
// picture and the track-bar thumb. The frame-step and title buttons carry their glyphs in
// their faces.
void ApplyWindowPictures(TFrmVideoToGif& window);

}  // namespace clipmint
