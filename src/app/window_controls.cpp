#include "app/window_controls.h"

#include <QLinearGradient>
#include <QPainter>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/frm_video_to_gif.h"
#include "app/language_window.h"
#include "settings/language.h"

namespace clipmint {
namespace {

using TWindow = TFrmVideoToGif;
using TGlyph = TBitmapButton::TGlyph;

// The plain look of the window before a skin paints it: a blue title band over the window colour.
QImage PlainBackground() {
  QImage image(TWindow::kClientWidth, TWindow::kClientHeight, QImage::Format_RGB32);
  image.fill(ColorFromValue(TWindow::kWindowColor));
  QPainter painter(&image);
  QLinearGradient band(0, 0, 0, 31);
  band.setColorAt(0, QColor(71, 132, 180));
  band.setColorAt(1, QColor(13, 106, 175));
  painter.fillRect(0, 0, image.width(), 31, band);
  painter.fillRect(0, 31, image.width(), 1, Qt::white);
  painter.setPen(QColor(6, 38, 64));
  painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
  return image;
}

// The picture in the empty preview that invites a click to open a video.
QImage OpenPicture() {
  QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ColorFromValue(TWindow::kHighlightColor), 2));
  painter.setBrush(ColorFromValue(TWindow::kSkyBlue));
  painter.drawRoundedRect(QRectF(8, 20, 112, 88), 10, 10);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 6; ++i) {
    painter.drawRect(QRectF(16 + i * 17, 26, 9, 6));
    painter.drawRect(QRectF(16 + i * 17, 96, 9, 6));
  }
  painter.drawEllipse(QPointF(64, 64), 22, 22);
  painter.setBrush(ColorFromValue(TWindow::kHighlightColor));
  const QPointF play[3] = {{56, 52}, {76, 64}, {56, 76}};
  painter.drawPolygon(play, 3);
  return image;
}

// The play view's picture until Play draws into it: black, as the panel behind it.
QImage PlayPicture() {
  QImage picture(49, 49, QImage::Format_RGB32);
  picture.fill(Qt::black);
  return picture;
}

// What a row may ask for besides its place and text; any combination.
enum TLook : unsigned {
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kPointing = 1u << 2,  // a hand over it: it acts as a button
  kNoFocus = 1u << 3,
  kAutoSize = 1u << 4,  // a label as wide and high as its text
  kCentred = 1u << 5,
  kFramed = 1u << 6,
  kShadowed = 1u << 7,
  kWordWrap = 1u << 8,
  kOpaque = 1u << 9,  // paints its background: a heading hides the separator line under its text
};

struct TFont {
  int points = 0;  // 0: the window's font
  bool bold = false;
};

struct TControlRow {
  QWidget* (*make)(TWindow& window, QWidget* parent);
  const char* name;
  TPanelEx* TWindow::*parent = nullptr;  // null: the window itself
  QRect bounds = {};                     // without a size: placed only, the control sizes itself
  const char* caption = nullptr;
  unsigned look = 0;
  TFont font = {};
  std::optional<unsigned> ink = {};  // text colour
  int rightEdge = -1;                // ≥ 0: a right-aligned label that grows leftward from here
  const char* hint = nullptr;
  TGlyph glyph = TGlyph::None;
  std::optional<unsigned> fill = {};   // a panel's colour
  std::optional<unsigned> frame = {};  // a panel's frame colour, with `radius`
  int radius = 0;
  QImage (*picture)() = nullptr;
};

template <auto Member>
QWidget* Make(TWindow& window, QWidget* parent) {
  using TControl = std::remove_pointer_t<std::remove_reference_t<decltype(window.*Member)>>;
  auto* control = new TControl(parent);
  window.*Member = control;
  return control;
}

// The member a row fills and the control's name, written once.
#define CLIPMINT_CONTROL(member) .make = &Make<&TWindow::member>, .name = #member

constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kBlack = 0;
constexpr TFont kTitleFont{8, true};
constexpr TFont kCommandFont{9, true};
constexpr TFont kHeadingFont{10, true};
constexpr unsigned kHeadingLook = kAutoSize | kOpaque;
constexpr unsigned kTitleLook = kAutoSize | kShadowed | kPointing;
constexpr unsigned kBoxedLook = kCentred | kFramed | kDisabled;
// The separators under the headings run from x 12 to 422.
constexpr int kRuleLeft = 12;
constexpr int kRuleWidth = 410;
// The More page covers the clip and GIF sections inside the skin's border.
constexpr int kMoreLeft = 8;
constexpr int kMoreTop = 376;
constexpr int kMoreWidth = 418;
constexpr int kMoreHeight = 205;
// Its grid: lines from under the heading, two columns each with a caption ending where its
// control begins (as in the GIF panel), and a wide row's control across both columns.
// Eight lines fit above the page's foot, the last one's right column left to Done.
constexpr int kMoreFirstLine = 24;
constexpr int kMoreLinePitch = 22;
constexpr int kMoreColumnWidth = 205;
constexpr int kMoreCaptionWidth = 76;
constexpr int kMoreControlWidth = 120;
constexpr int kMoreControlHeight = 21;

constexpr TControlRow kRows[] = {
    // Title strip and commands.
    {CLIPMINT_CONTROL(ImageBk), .bounds = {0, 0, TWindow::kClientWidth, TWindow::kClientHeight},
     .picture = &PlainBackground},
    {CLIPMINT_CONTROL(ImageBkPic), .bounds = {0, 0, 29, 29}, .look = kHidden},
    {CLIPMINT_CONTROL(LabelFormTop), .bounds = {0, 0, TWindow::kClientWidth, 31}},
    {CLIPMINT_CONTROL(LabelTitle), .bounds = {29, 10, 0, 0}, .caption = "Clipmint",
     .look = kTitleLook, .font = kTitleFont, .ink = kWhite},
    {CLIPMINT_CONTROL(ImageLanguage), .bounds = {191, 11, 18, 13}, .look = kPointing},
    {CLIPMINT_CONTROL(LabelLanguage), .bounds = {212, 10, 0, 0}, .caption = "Change Language",
     .look = kTitleLook, .font = kTitleFont, .ink = kWhite},
    {CLIPMINT_CONTROL(BtnSysMinSize), .bounds = {338, 1, 33, 20}, .look = kNoFocus,
     .hint = "Minimize", .glyph = TGlyph::Minimize},
    {CLIPMINT_CONTROL(BtnSysClose), .bounds = {371, 1, 47, 20}, .look = kNoFocus, .hint = "Close",
     .glyph = TGlyph::Close},
    {CLIPMINT_CONTROL(BtnOpen), .bounds = {12, 36, 126, 36}, .caption = "Open",
     .font = kCommandFont},
    {CLIPMINT_CONTROL(BtnSave), .bounds = {140, 36, 126, 36}, .caption = "Save as GIF",
     .font = kCommandFont},
    {CLIPMINT_CONTROL(BtnHelp), .bounds = {297, 36, 126, 36}, .caption = "Help",
     .font = kCommandFont},

    // Video section.
    {CLIPMINT_CONTROL(SeparatorVideo), .bounds = {kRuleLeft, 83, kRuleWidth, 3}},
    {CLIPMINT_CONTROL(LabelVideo), .bounds = {12, 75, 0, 0}, .caption = "Original video",
     .look = kHeadingLook, .font = kHeadingFont},
    {CLIPMINT_CONTROL(LabelVideoSize), .bounds = {12, 95, 0, 0}, .look = kAutoSize},
    {CLIPMINT_CONTROL(PanelVideo), .bounds = {12, 114, 410, 257}, .frame = TWindow::kHighlightColor,
     .radius = 4},
    {CLIPMINT_CONTROL(ImageViewBk), .parent = &TWindow::PanelVideo, .bounds = {141, 36, 128, 128},
     .look = kPointing, .picture = &OpenPicture},
    {CLIPMINT_CONTROL(PanelViewBk), .parent = &TWindow::PanelVideo, .bounds = {22, 10, 367, 180},
     .look = kHidden, .fill = TWindow::kSkyBlue},
    {CLIPMINT_CONTROL(PanelPlayBk), .parent = &TWindow::PanelViewBk, .bounds = {144, 0, 89, 180},
     .fill = kBlack},
    {CLIPMINT_CONTROL(ImagePlay), .parent = &TWindow::PanelPlayBk, .bounds = {0, 0, 49, 49},
     .picture = &PlayPicture},
    {CLIPMINT_CONTROL(CropFrame), .parent = &TWindow::PanelPlayBk, .bounds = {0, 0, 49, 49},
     .look = kHidden},
    {CLIPMINT_CONTROL(TrackBarPlay), .parent = &TWindow::PanelVideo, .bounds = {1, 197, 408, 23},
     .look = kDisabled},
    {CLIPMINT_CONTROL(BtnPrvKeyFrame), .parent = &TWindow::PanelVideo, .bounds = {6, 224, 100, 26},
     .look = kDisabled, .hint = "Previous key frame (Left)", .glyph = TGlyph::PreviousKeyFrame},
    {CLIPMINT_CONTROL(LabelPTS), .parent = &TWindow::PanelVideo, .bounds = {107, 227, 94, 21},
     .look = kBoxedLook},
    {CLIPMINT_CONTROL(BtnNextFrame), .parent = &TWindow::PanelVideo, .bounds = {203, 224, 100, 26},
     .look = kDisabled, .hint = "Next frame (Shift+Right)", .glyph = TGlyph::NextFrame},
    {CLIPMINT_CONTROL(BtnNextKeyFrame), .parent = &TWindow::PanelVideo,
     .bounds = {303, 224, 100, 26}, .look = kDisabled, .hint = "Next key frame (Right)",
     .glyph = TGlyph::NextKeyFrame},
    // The progress box over the preview. Dark ink: white on sky blue would be too faint to read.
    {CLIPMINT_CONTROL(PanelState), .parent = &TWindow::PanelVideo, .bounds = {70, 74, 271, 71},
     .look = kHidden, .fill = TWindow::kSkyBlue, .frame = kWhite},
    {CLIPMINT_CONTROL(LabelWait), .parent = &TWindow::PanelState, .bounds = {26, 7, 0, 0},
     .caption = "Processing......", .look = kAutoSize, .ink = TWindow::kBoxInkColor},
    {CLIPMINT_CONTROL(RzProgressBar1), .parent = &TWindow::PanelState, .bounds = {26, 24, 219, 7}},
    // Beside Cancel, in two lines when a long count needs them.
    {CLIPMINT_CONTROL(LabelProgress), .parent = &TWindow::PanelState, .bounds = {26, 36, 118, 30},
     .look = kWordWrap, .ink = TWindow::kBoxInkColor},
    {CLIPMINT_CONTROL(BtnCancel), .parent = &TWindow::PanelState, .bounds = {147, 38, 100, 26},
     .caption = "Cancel"},
    {CLIPMINT_CONTROL(LabelNotice), .parent = &TWindow::PanelState, .bounds = {8, 4, 255, 63},
     .look = kCentred | kWordWrap | kHidden, .ink = TWindow::kBoxInkColor},
    // Under the result of an export, in a box grown for them (TProgressBox::kActionsHeight).
    {CLIPMINT_CONTROL(BtnCopy), .parent = &TWindow::PanelState, .bounds = {8, 69, 100, 26},
     .caption = "Copy", .look = kHidden,
     .hint = "Puts the file on the clipboard, to paste it into a chat or a folder"},
    {CLIPMINT_CONTROL(BtnShowInFolder), .parent = &TWindow::PanelState,
     .bounds = {111, 69, 152, 26}, .caption = "Show in folder", .look = kHidden,
     .hint = "Shows the file in its folder"},

    // Clip section.
    {CLIPMINT_CONTROL(SeparatorClip), .bounds = {kRuleLeft, 388, kRuleWidth, 3}},
    {CLIPMINT_CONTROL(LabelClip), .bounds = {12, 380, 0, 0}, .caption = "Cut Clip",
     .look = kHeadingLook, .font = kHeadingFont},
    {CLIPMINT_CONTROL(BtnSetStart), .bounds = {18, 400, 100, 26}, .caption = "Set Start",
     .look = kDisabled},
    {CLIPMINT_CONTROL(LabelStart), .bounds = {119, 403, 96, 21}, .caption = "N/A",
     .look = kBoxedLook},
    {CLIPMINT_CONTROL(BtnSetEnd), .bounds = {217, 400, 100, 26}, .caption = "Set End",
     .look = kDisabled},
    {CLIPMINT_CONTROL(LabelEnd), .bounds = {319, 403, 96, 21}, .caption = "N/A",
     .look = kBoxedLook},

    // GIF section. The captions in front of the lists and spin edits end 3 pixels before them.
    {CLIPMINT_CONTROL(SeparatorGif), .bounds = {kRuleLeft, 435, kRuleWidth, 3}},
    {CLIPMINT_CONTROL(LabelGif), .bounds = {12, 428, 0, 0}, .caption = "GIF", .look = kHeadingLook,
     .font = kHeadingFont},
    {CLIPMINT_CONTROL(PanelGif), .bounds = {8, 445, 409, 127}},
    {CLIPMINT_CONTROL(LabelGifSize), .parent = &TWindow::PanelGif, .bounds = {0, 20, 0, 0},
     .caption = "Size", .rightEdge = 80},
    {CLIPMINT_CONTROL(ComboBoxSize), .parent = &TWindow::PanelGif, .bounds = {83, 16, 118, 21},
     .look = kDisabled},
    {CLIPMINT_CONTROL(LabelGifWidth), .parent = &TWindow::PanelGif, .bounds = {0, 9, 0, 0},
     .caption = "Width", .rightEdge = 252},
    {CLIPMINT_CONTROL(SpinEditWidth), .parent = &TWindow::PanelGif, .bounds = {255, 5, 59, 21},
     .look = kDisabled},
    {CLIPMINT_CONTROL(LabelGifHeight), .parent = &TWindow::PanelGif, .bounds = {0, 33, 0, 0},
     .caption = "Height", .rightEdge = 252},
    {CLIPMINT_CONTROL(SpinEditHeight), .parent = &TWindow::PanelGif, .bounds = {255, 29, 59, 21},
     .look = kDisabled},
    {CLIPMINT_CONTROL(RadioGroupResize), .parent = &TWindow::PanelGif, .bounds = {318, -3, 91, 58},
     .look = kDisabled},
    {CLIPMINT_CONTROL(LabelGifSpeed), .parent = &TWindow::PanelGif, .bounds = {0, 62, 0, 0},
     .caption = "Speed", .rightEdge = 80},
    {CLIPMINT_CONTROL(ComboBoxSpeed), .parent = &TWindow::PanelGif, .bounds = {83, 58, 118, 21},
     .look = kDisabled},
    {CLIPMINT_CONTROL(LabelGifLoop), .parent = &TWindow::PanelGif, .bounds = {255, 60, 154, 17},
     .caption = "Loop", .look = kDisabled},
    {CLIPMINT_CONTROL(CheckBoxBestQuality), .parent = &TWindow::PanelGif,
     .bounds = {255, 82, 154, 17}, .caption = "Best quality", .look = kDisabled},
    {CLIPMINT_CONTROL(LabelGifFrame), .parent = &TWindow::PanelGif, .bounds = {0, 86, 0, 0},
     .caption = "Frame rate", .rightEdge = 80},
    {CLIPMINT_CONTROL(ComboBoxFrameCount), .parent = &TWindow::PanelGif,
     .bounds = {83, 82, 118, 21}, .look = kDisabled},
    {CLIPMINT_CONTROL(LabelGifColor), .parent = &TWindow::PanelGif, .bounds = {0, 110, 0, 0},
     .caption = "Color", .rightEdge = 80},
    {CLIPMINT_CONTROL(ComboBoxColor), .parent = &TWindow::PanelGif, .bounds = {83, 106, 118, 21},
     .look = kDisabled},
    {CLIPMINT_CONTROL(BtnMore), .parent = &TWindow::PanelGif, .bounds = {205, 106, 47, 21},
     .caption = "More"},

    // The More page, over the clip and GIF sections: the window's own background under a heading
    // like theirs; its rows come from kMoreRows.
    {CLIPMINT_CONTROL(PanelMore), .bounds = {kMoreLeft, kMoreTop, kMoreWidth, kMoreHeight},
     .look = kHidden},
    {CLIPMINT_CONTROL(ImageMoreBk), .parent = &TWindow::PanelMore,
     .bounds = {0, 0, kMoreWidth, kMoreHeight}},
    {CLIPMINT_CONTROL(SeparatorMore), .parent = &TWindow::PanelMore,
     .bounds = {kRuleLeft - kMoreLeft, 12, kRuleWidth, 3}},
    {CLIPMINT_CONTROL(LabelMore), .parent = &TWindow::PanelMore,
     .bounds = {kRuleLeft - kMoreLeft, 4, 0, 0}, .caption = "More", .look = kHeadingLook,
     .font = kHeadingFont},
    {CLIPMINT_CONTROL(BtnMoreDone), .parent = &TWindow::PanelMore,
     .bounds = {kMoreWidth - 84, kMoreHeight - 26, 80, 24}, .caption = "Done"},
};

// A row of the More page: a caption and the control it names. The page places the rows itself,
// in table order: two to a line, left then right, and a wide row on a line of its own.
struct TMoreRow {
  QWidget* (*makeLabel)(TWindow& window, QWidget* parent) = nullptr;  // null: no caption
  const char* labelName = nullptr;
  QWidget* (*make)(TWindow& window, QWidget* parent) = nullptr;
  const char* name = nullptr;
  const char* caption = nullptr;
  bool wide = false;
  unsigned look = 0;
  const char* hint = nullptr;
};

// The caption's member and the control's member, each also the name.
// A row without a caption: the control takes the text itself (a button).
#define CLIPMINT_MORE_CONTROL(control) .make = &Make<&TWindow::control>, .name = #control

#define CLIPMINT_MORE_ROW(label, control)                                                     \
  .makeLabel = &Make<&TWindow::label>, .labelName = #label, .make = &Make<&TWindow::control>, \
  .name = #control

// A new choice is a row here, e.g. {CLIPMINT_MORE_ROW(LabelGifSomething, ComboBoxSomething),
// .caption = "Something"}, two members in TFrmVideoToGif and its lines in the language files.
const std::vector<TMoreRow> kMoreRows = {
    // The crop: its shape and reset, and its numbers (drawn on the picture itself).
    {CLIPMINT_MORE_ROW(LabelCropAspect, ComboBoxCropAspect), .caption = "Crop shape",
     .look = kDisabled},
    {CLIPMINT_MORE_CONTROL(BtnCropReset), .caption = "Reset crop", .look = kDisabled},
    {CLIPMINT_MORE_ROW(LabelCropRect, CropFields), .caption = "X, Y, W, H", .wide = true,
     .look = kDisabled, .hint = "The crop in the video's pixels: left, top, width, height"},
    {CLIPMINT_MORE_ROW(LabelGifDirection, ComboBoxDirection), .caption = "Direction"},
    // Choices of the other formats the save dialog offers.
    {CLIPMINT_MORE_ROW(LabelGifCrf, SpinEditCrf), .caption = "MP4 quality",
     .hint = "H.264's constant rate factor, 0 to 51: lower is better and larger (23 by default)"},
    {CLIPMINT_MORE_CONTROL(CheckBoxLossless), .caption = "Lossless WebP", .wide = true,
     .hint = "WebP with exact pixels instead of smaller lossy ones"},
    // The caption: its text, where it stands, its size and colour.
    {CLIPMINT_MORE_ROW(LabelCaptionText, EditCaption), .caption = "Caption",
     .hint = "Text written on every frame of the GIF"},
    {CLIPMINT_MORE_ROW(LabelCaptionPosition, ComboBoxCaptionPosition), .caption = "Caption at"},
    {CLIPMINT_MORE_ROW(LabelCaptionSize, SpinEditCaptionSize), .caption = "Text size %",
     .hint = "The caption's height as a share of the GIF's height"},
    {CLIPMINT_MORE_ROW(LabelCaptionColor, ComboBoxCaptionColor), .caption = "Text colour",
     .hint = "A colour name or #RRGGBB"},
    // Size: the lossy levels, and the limit Save as GIF keeps the file within.
    {CLIPMINT_MORE_ROW(LabelGifCompression, ComboBoxCompression), .caption = "Compression",
     .hint = "Lossy compression: Light is level 30, Strong level 60"},
    {CLIPMINT_MORE_ROW(LabelGifFitFor, ComboBoxFitFor), .caption = "Fit for",
     .hint = "Save as GIF keeps the file within this limit"},
    {CLIPMINT_MORE_ROW(LabelGifFitSize, SpinEditFitSize), .caption = "Limit (kB)",
     .look = kDisabled},
};

#undef CLIPMINT_MORE_ROW
#undef CLIPMINT_MORE_CONTROL

#undef CLIPMINT_CONTROL

QWidget* MakeControl(TWindow& window, const TControlRow& row) {
  QWidget* parent = row.parent ? static_cast<QWidget*>(window.*row.parent) : &window;
  QWidget* control = row.make(window, parent);
  control->setObjectName(QString::fromLatin1(row.name));
  if (row.bounds.size().isNull())
    control->move(row.bounds.topLeft());
  else
    control->setGeometry(row.bounds);
  if (row.font.points > 0) control->setFont(TahomaFont(row.font.points, row.font.bold));
  if (row.ink) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, ColorFromValue(*row.ink));
    control->setPalette(palette);
  }
  if (row.look & kOpaque) control->setAutoFillBackground(true);
  if (row.look & kPointing) control->setCursor(Qt::PointingHandCursor);
  if (row.look & kNoFocus) control->setFocusPolicy(Qt::NoFocus);
  if (row.hint) control->setToolTip(QString::fromUtf8(row.hint));
  auto* label = qobject_cast<TLabelEx*>(control);
  if (label) {
    if (row.look & kAutoSize) label->SetAutoSize(true);
    if (row.look & kCentred) label->setAlignment(Qt::AlignCenter);
    if (row.look & kWordWrap) label->setWordWrap(true);
    if (row.look & kFramed) label->SetFramed(true);
    if (row.look & kShadowed) label->SetShadowed(true);
  }
  if (row.caption) control->setProperty("Caption", QString::fromUtf8(row.caption));
  if (label && row.rightEdge >= 0) label->SetRightAnchored(row.rightEdge);
  if (auto* button = qobject_cast<TBitmapButton*>(control); button && row.glyph != TGlyph::None)
    button->SetGlyph(row.glyph);
  if (auto* panel = qobject_cast<TPanelEx*>(control)) {
    if (row.fill) panel->SetColor(ColorFromValue(*row.fill));
    if (row.frame) panel->SetFrame(ColorFromValue(*row.frame), row.radius);
  }
  if (auto* image = qobject_cast<TImage*>(control); image && row.picture)
    image->SetPicture(row.picture());
  if (auto* separator = qobject_cast<TSeparator*>(control))
    separator->SetColors(ColorFromValue(TWindow::kHighlightColor),
                         ColorFromValue(TWindow::kWindowColor));
  if (row.look & kHidden) control->hide();
  if (row.look & kDisabled) control->setEnabled(false);
  return control;
}

}  // namespace

void MakeWindowControls(TFrmVideoToGif& window) {
  for (const TControlRow& row : kRows) MakeControl(window, row);
  int line = 0;
  int column = 0;
  for (const TMoreRow& row : kMoreRows) {
    if (row.wide && column > 0) {
      ++line;
      column = 0;
    }
    const int left = kRuleLeft - kMoreLeft + column * kMoreColumnWidth;
    const int top = kMoreFirstLine + line * kMoreLinePitch;
    const int controlLeft = left + kMoreCaptionWidth + 3;
    const int controlWidth = row.wide ? kMoreColumnWidth + kMoreControlWidth : kMoreControlWidth;
    if (row.makeLabel)
      MakeControl(window, {.make = row.makeLabel,
                           .name = row.labelName,
                           .parent = &TWindow::PanelMore,
                           .bounds = {0, top + 4, 0, 0},
                           .caption = row.caption,
                           .rightEdge = controlLeft - 3});
    MakeControl(window, {.make = row.make,
                         .name = row.name,
                         .parent = &TWindow::PanelMore,
                         .bounds = {controlLeft, top, controlWidth, kMoreControlHeight},
                         .caption = row.makeLabel ? nullptr : row.caption,
                         .look = row.look,
                         .hint = row.hint});
    if (row.wide || ++column == 2) {
      ++line;
      column = 0;
    }
  }
}

}  // namespace clipmint
