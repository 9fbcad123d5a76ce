// The texts the program shows in message boxes, notices and composed labels. They come from the
// "Messages" section of the language file in force; a key the file lacks gets its built-in
// English text. Until a language file has been applied they are all empty.
#pragma once

#include <QString>
#include <array>

namespace clipmint {

struct TMessageTexts {
  QString MS_Error;           // title of the "cannot load the video libraries" box
  QString MS_ErrorLib;        // text of that box
  QString MS_NAStr;           // not-set text of the clip labels and of the video size
  QString MS_VideoWidth;      // first caption of the video size label
  QString MS_VideoHeight;     // second caption of the video size label
  QString MS_Info;            // title of the Cancel question
  QString MS_InfoCancel;      // text of the Cancel question
  QString MS_NotVideo;        // notice for a refused file; %1 its name
  QString MS_NoClip;          // notice when Save as GIF finds no start or no end
  QString MS_Progress;        // progress line; %1 percent, %2 frames written
  QString MS_Saved;           // first result line; %1 the GIF's name
  QString MS_SavedCancelled;  // the same after Cancel; %1 the GIF's name
  QString MS_SavedDetail;     // second result line; %1 frames, %2 file size
};

// One row per key of the "Messages" section, in file order, with its built-in text.
struct TMessageKey {
  const char* Key;
  const char* BuiltIn;
  QString TMessageTexts::*Field;
};
inline const std::array<TMessageKey, 13> kMessageKeys = {{
    {"MS_Error", "Error", &TMessageTexts::MS_Error},
    {"MS_ErrorLib", "Can not load library!", &TMessageTexts::MS_ErrorLib},
    {"MS_NAStr", "N/A", &TMessageTexts::MS_NAStr},
    {"MS_VideoWidth", "Frame Width", &TMessageTexts::MS_VideoWidth},
    {"MS_VideoHeight", "Frame Height", &TMessageTexts::MS_VideoHeight},
    {"MS_Info", "Information", &TMessageTexts::MS_Info},
    {"MS_InfoCancel", "Really want to cancel?", &TMessageTexts::MS_InfoCancel},
    {"MS_NotVideo", "Not a video: %1", &TMessageTexts::MS_NotVideo},
    {"MS_NoClip", "Set a start and an end first.", &TMessageTexts::MS_NoClip},
    {"MS_Progress", "%1 % \u00b7 %2 frames", &TMessageTexts::MS_Progress},
    {"MS_Saved", "Saved %1", &TMessageTexts::MS_Saved},
    {"MS_SavedCancelled", "Cancelled: %1 holds the frames written so far",
     &TMessageTexts::MS_SavedCancelled},
    {"MS_SavedDetail", "%1 frames, %2", &TMessageTexts::MS_SavedDetail},
}};

// The texts with every key at its built-in English text.
TMessageTexts BuiltInMessageTexts();

// The texts in force for the whole program (empty until a language has been applied).
extern TMessageTexts MessageTexts;

// "<MS_VideoWidth>: <w>      <MS_VideoHeight>: <h>"; both values are MS_NAStr while no video
// is open (videoWidth <= 0).
QString VideoSizeText(const TMessageTexts& texts, int videoWidth, int videoHeight);

}  // namespace clipmint
