// The texts the program shows in message boxes, notices and composed labels. They come from the
// "Messages" section of the language file in force; a key the file lacks gets its built-in
// English text. Until a language file has been applied they are all empty.
#pragma once

#include <QString>
#include <array>

namespace clipmint {

struct TMessageTexts {
  QString MS_Error;        // title of the "cannot load the video libraries" box
  QString MS_ErrorLib;     // text of that box
  QString MS_NAStr;        // not-set text of the clip labels and of the video size
  QString MS_VideoWidth;   // first caption of the video size label
  QString MS_VideoHeight;  // second caption of the video size label
  QString MS_Info;         // title of the Cancel question
  QString MS_InfoCancel;   // text of the Cancel question
  QString MS_Yes;          // the answers of a question
  QString MS_No;
  QString MS_OK;                 // the button of a message
  QString MS_NotVideo;           // notice for a refused file; %1 its name
  QString MS_RefusedPicture;     // its second line: the file is a still picture
  QString MS_RefusedSound;       // its second line: the file holds sound only
  QString MS_RefusedUnreadable;  // its second line: nothing in it can be read as a video
  QString MS_NoClip;             // notice when Save as GIF finds no start or no end
  QString MS_Frames;             // a number of frames, "singular||plural", %1 the number
  QString MS_Progress;           // progress line; %1 percent, %2 the frames so far (MS_Frames)
  QString MS_Saved;              // first result line; %1 the GIF's name
  QString MS_SavedCancelled;     // the same after Cancel; %1 the GIF's name
  QString MS_SavedDetail;        // second result line; %1 the frames (MS_Frames), %2 file size
  QString MS_SizeImpossible;     // refused GIF size; %1 x %2 pixels, %3 the largest side
  QString MS_SizeMemory;      // refused working memory; %1 x %2 pixels, %3 MiB needed, %4 allowed
  QString MS_SizeRarelyRead;  // warning after a save; %1 x %2 pixels, %3 the widely read side
  QString MS_SaveNotFile;     // refused save target (folder, device, FIFO); %1 its name
  QString MS_SaveFailed;      // the GIF cannot be written; %1 the name, %2 the system's reason
  QString MS_HelpFailed;      // no program shows the guide; %1 the page's path
  QString MS_PlayShortened;   // play going backward holds part of the clip; %1 where it turns
  QString MS_RoundedToEven;   // result line of an MP4 with odd sides asked; %1 x %2 pixels
  QString MS_NoH264Encoder;   // the FFmpeg libraries hold no H.264 encoder for an MP4
  QString MS_Fitted;       // result line under a limit; %1 the limit, %2 x %3 pixels, %4 colours,
                           // %5 one picture in N, %6 the lossy level
  QString MS_FitWithin;    // the same when the choices fitted as they were; %1 the limit
  QString MS_FitTooLarge;  // notice when not even the smallest choice fits; %1 the limit
};

// One row per key of the "Messages" section, in file order, with its built-in text.
struct TMessageKey {
  const char* Key;
  const char* BuiltIn;
  QString TMessageTexts::*Field;
};
inline const std::array<TMessageKey, 32> kMessageKeys = {{
    {"MS_Error", "Error", &TMessageTexts::MS_Error},
    {"MS_ErrorLib", "Can not load library!", &TMessageTexts::MS_ErrorLib},
    {"MS_NAStr", "N/A", &TMessageTexts::MS_NAStr},
    {"MS_VideoWidth", "Frame Width", &TMessageTexts::MS_VideoWidth},
    {"MS_VideoHeight", "Frame Height", &TMessageTexts::MS_VideoHeight},
    {"MS_Info", "Information", &TMessageTexts::MS_Info},
    {"MS_InfoCancel", "Really want to cancel?", &TMessageTexts::MS_InfoCancel},
    {"MS_Yes", "Yes", &TMessageTexts::MS_Yes},
    {"MS_No", "No", &TMessageTexts::MS_No},
    {"MS_OK", "OK", &TMessageTexts::MS_OK},
    {"MS_NotVideo", "Not a video: %1", &TMessageTexts::MS_NotVideo},
    {"MS_RefusedPicture", "It is a still picture.", &TMessageTexts::MS_RefusedPicture},
    {"MS_RefusedSound", "It holds sound only.", &TMessageTexts::MS_RefusedSound},
    {"MS_RefusedUnreadable", "No video can be read from it.", &TMessageTexts::MS_RefusedUnreadable},
    {"MS_NoClip", "Set a start and an end first.", &TMessageTexts::MS_NoClip},
    {"MS_Frames", "%1 frame||%1 frames", &TMessageTexts::MS_Frames},
    {"MS_Progress", "%1 % \u00b7 %2", &TMessageTexts::MS_Progress},
    {"MS_Saved", "Saved %1", &TMessageTexts::MS_Saved},
    {"MS_SavedCancelled", "Cancelled: %1 holds the frames written so far",
     &TMessageTexts::MS_SavedCancelled},
    {"MS_SavedDetail", "%1, %2", &TMessageTexts::MS_SavedDetail},
    {"MS_SizeImpossible",
     "A GIF of %1 x %2 pixels is impossible (each side 1 to %3); choose a smaller size.",
     &TMessageTexts::MS_SizeImpossible},
    {"MS_SizeMemory",
     "A GIF of %1 x %2 pixels needs about %3 MiB of working memory, more than the %4 MiB "
     "allowed here (half the memory, at most 4 GiB); choose a smaller size.",
     &TMessageTexts::MS_SizeMemory},
    {"MS_SizeRarelyRead",
     "A GIF of %1 x %2 pixels will not open in many programs (more than %3 on a side).",
     &TMessageTexts::MS_SizeRarelyRead},
    {"MS_SaveNotFile", "Cannot save to %1: a folder, a device or a FIFO is not a file.",
     &TMessageTexts::MS_SaveNotFile},
    {"MS_SaveFailed", "Cannot write %1: %2", &TMessageTexts::MS_SaveFailed},
    {"MS_HelpFailed", "No program could show the guide. It is here: %1",
     &TMessageTexts::MS_HelpFailed},
    {"MS_PlayShortened",
     "Play turns at %1: more of the clip would not fit in memory. The GIF holds all of it.",
     &TMessageTexts::MS_PlayShortened},
    {"MS_RoundedToEven", "MP4: sides rounded down to even, %1 x %2",
     &TMessageTexts::MS_RoundedToEven},
    {"MS_NoH264Encoder",
     "The FFmpeg libraries have no H.264 encoder, so no MP4 can be written (GIF and WebP can).",
     &TMessageTexts::MS_NoH264Encoder},
    {"MS_Fitted", "Fitted to %1: %2 x %3 pixels, %4 colours, 1 picture in %5, compression %6",
     &TMessageTexts::MS_Fitted},
    {"MS_FitWithin", "Within %1 as chosen", &TMessageTexts::MS_FitWithin},
    {"MS_FitTooLarge",
     "Cannot keep the GIF within %1, not even at a tenth of the size with 1 picture in 10, "
     "4 colours and compression 100.",
     &TMessageTexts::MS_FitTooLarge},
}};

// The texts with every key at its built-in English text.
TMessageTexts BuiltInMessageTexts();

// The texts in force for the whole program (empty until a language has been applied).
extern TMessageTexts MessageTexts;

// "<MS_VideoWidth>: <w>      <MS_VideoHeight>: <h>"; both values are MS_NAStr while no video
// is open (videoWidth <= 0).
QString VideoSizeText(const TMessageTexts& texts, int videoWidth, int videoHeight);

}  // namespace clipmint
