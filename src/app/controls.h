// The window's control classes. Language files address every control by name and set its
// properties as text ("BtnOpen.Caption=Öffnen", "LabelGifSize.Left=40"), so each class publishes
// the same small set of Q_PROPERTYs: Caption, Hint, Items, Filter and the geometry Left, Top,
// Width, Height (relative to the parent). The classes also carry the few behaviours the window
// relies on that stock Qt widgets lack: picture faces, framed and right-anchored labels, a track
// bar with a selection band and page repeat, a radio group with item lists.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

namespace clipmint {

// Left, Top, Width and Height as the language files know them: plain integers relative to the
// parent, setting one keeps the other three.
#define CLIPMINT_GEOMETRY_PROPERTIES                                      \
  Q_PROPERTY(int Left READ Left WRITE SetLeft)                            \
  Q_PROPERTY(int Top READ Top WRITE SetTop)                               \
  Q_PROPERTY(int Width READ Width WRITE SetWidth)                         \
  Q_PROPERTY(int Height READ Height WRITE SetHeight)                      \
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)                        \
                                                                          \
 public:                                                                  \
  int Left() const { return x(); }                                        \
  int Top() const { return y(); }                                         \
  int Width() const { return width(); }                                   \
  int Height() const { return height(); }                                 \
  void SetLeft(int v) { move(v, y()); }                                   \
  void SetTop(int v) { move(x(), v); }                                    \
  void SetWidth(int v) { resize(v, height()); }                           \
  void SetHeight(int v) { resize(width(), v); }                           \
  QString Hint() const { return toolTip(); }                              \
  void SetHint(const QString& v) { setToolTip(v); }                       \
  void SetBounds(int l, int t, int w, int h) { setGeometry(l, t, w, h); } \
                                                                          \
 private:

// Colours as the window code writes them: red + 256 × green + 65536 × blue.
QColor ColorFromValue(unsigned value);

// A plain picture: paints its Picture at the top-left corner, unscaled. Clicks are reported,
// so a picture can act as a button (the open picture) or hand the focus on (the frame view).
class TImage : public QWidget {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
 public:
  explicit TImage(QWidget* parent = nullptr);
  QImage& Picture() { return picture_; }
  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& image);

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
  bool pressed_ = false;
};

// A label with an optional flat frame, a drop shadow for the title strip and auto-sizing. An
// auto-sized right-aligned label keeps its right edge when its text changes, so the captions in
// front of the lists stay flush with them in every language.
class TLabelEx : public QLabel {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
 public:
  explicit TLabelEx(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  // Auto-size from the left edge, or, when right-aligned, toward the left from `right`.
  void SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    FitText();
  }
  void SetRightAnchored(int right);
  void SetFramed(bool framed) {
    framed_ = framed;
    update();
  }
  void SetShadowed(bool shadowed) {
    shadowed_ = shadowed;
    update();
  }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void FitText();
  bool fitting_ = false;
  bool autoSize_ = false;
  int rightAnchor_ = -1;
  bool framed_ = false;
  bool shadowed_ = false;
  bool pressed_ = false;
};

// A panel: a plain or rounded-framed coloured area that reports clicks on its empty parts.
class TPanelEx : public QWidget {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
 public:
  explicit TPanelEx(QWidget* parent = nullptr);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) {
    caption_ = caption;
    update();
  }
  void SetColor(const QColor& color);
  // No frame when `color` is invalid; `radius` 0 gives square corners.
  void SetFrame(const QColor& color, int radius);

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  QColor color_;
  QColor frameColor_;
  int radius_ = 0;
  bool pressed_ = false;
};

// A line that fades from the highlight colour at its left end into the window colour.
class TSeparator : public QWidget {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
 public:
  explicit TSeparator(QWidget* parent = nullptr);
  void SetColors(const QColor& highlight, const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor highlight_;
  QColor color_;
};

// A picture button. Faces (normal, hot, pressed, disabled) come from the look; until they are
// given, the button paints itself flat blue with white bold text, or with a small glyph when it
// has no caption.
class TBitmapButton : public QAbstractButton {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
 public:
  enum class TGlyph { None, PreviousKeyFrame, NextFrame, NextKeyFrame, Minimize, Close };

  explicit TBitmapButton(QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  void SetFaces(QPixmap normal, QPixmap hot, QPixmap pressed, QPixmap disabled);
  void SetGlyph(TGlyph glyph) {
    glyph_ = glyph;
    update();
  }
  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void PaintGlyph(QPainter& painter, const QColor& color) const;
  QPixmap faces_[4];
  TGlyph glyph_ = TGlyph::None;
  bool hot_ = false;
};

// A drop-down list whose items are a string list. Replacing the items keeps the chosen index
// when the new list still has it.
class TComboBoxEx : public QComboBox {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ currentIndex WRITE setCurrentIndex)
 public:
  explicit TComboBoxEx(QWidget* parent = nullptr);
  QStringList Items() const;
  void SetItems(const QStringList& items);
};

// A one-line text field.
class TEditEx : public QLineEdit {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
 public:
  explicit TEditEx(QWidget* parent = nullptr) : QLineEdit(parent) {}
};

// A number field that takes a typed number beyond its range as the range's end, where a plain
// spin box would refuse the keystroke that overshoots (typing 5000 under a limit of 320 would
// leave 500 refused and 50 standing).
class TSpinEditEx : public QSpinBox {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
 public:
  explicit TSpinEditEx(QWidget* parent = nullptr);

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
};

// A framed column of radio buttons built from a string list; ItemIndex -1 means none chosen.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
  Q_PROPERTY(QString Caption READ title WRITE setTitle)
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  QStringList Items() const { return items_; }
  // Keeps the chosen index, limited to the new number of items.
  void SetItems(const QStringList& items);
  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayoutButtons();
  QStringList items_;
  QButtonGroup* group_;
  QList<QRadioButton*> buttons_;
};

class TCheckBoxEx : public QCheckBox {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
  Q_PROPERTY(QString Caption READ text WRITE setText)
 public:
  explicit TCheckBoxEx(QWidget* parent = nullptr);
};

// A thin progress bar without percentage text.
class TProgressBarEx : public QProgressBar {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
 public:
  explicit TProgressBarEx(QWidget* parent = nullptr);
  // done of total as a rounded percentage, never above 100 %; 0 % while total is 0.
  void SetParts(int32_t partsComplete, int32_t totalParts);
  static int Percent(int32_t partsComplete, int32_t totalParts);
};

// The track bar under the preview: range 0 … Max, a page size for Page Up/Down and clicks
// beside the thumb, and a selection band drawn in lime. `changed` is raised only when the
// position really changes, whoever moved it. `keyDown` sees every key first and may consume it.
class TTrackBar : public QWidget {
  Q_OBJECT
  CLIPMINT_GEOMETRY_PROPERTIES
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)
  Q_PROPERTY(int SelStart READ SelStart WRITE SetSelStart)
  Q_PROPERTY(int SelEnd READ SelEnd WRITE SetSelEnd)
 public:
  static constexpr int kThumbWidth = 11;
  static constexpr int kFirstRepeatMs = 200;
  static constexpr int kRepeatMs = 100;

  explicit TTrackBar(QWidget* parent = nullptr);
  int Max() const { return max_; }
  void SetMax(int max);
  int Position() const { return position_; }
  void SetPosition(int position);
  int PageSize() const { return pageSize_; }
  void SetPageSize(int pageSize) { pageSize_ = pageSize < 1 ? 1 : pageSize; }
  int SelStart() const { return selStart_; }
  int SelEnd() const { return selEnd_; }
  // Each limits itself to the other, so start ≤ end always holds.
  void SetSelStart(int value);
  void SetSelEnd(int value);
  // The x coordinate of the thumb's centre at `position`, and the position nearest to x.
  int PositionToX(int position) const;
  int XToPosition(int x) const;
  // Pictures for the thumb, centred on it; without them the thumb is painted flat.
  void SetThumbPictures(const QImage& normal, const QImage& disabled);
  // The thumb is held by the mouse; `released` comes when it is let go.
  bool Dragging() const { return dragging_; }

 signals:
  void changed();
  void released();
  void keyDown(QKeyEvent* event, bool* consumed);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PageTowardPointer();
  int TrackLeft() const;
  int TrackRight() const;
  int max_ = 100;
  int position_ = 0;
  int pageSize_ = 20;
  int selStart_ = 0;
  int selEnd_ = 0;
  bool dragging_ = false;
  int dragOffset_ = 0;
  int pointerX_ = 0;
  int wheelDelta_ = 0;
  QImage thumbNormal_, thumbDisabled_;
  QTimer repeat_;
};

// A file dialog as the window's components know it: a filter in the "Desc|*.a;*.b|All|*.*"
// form (language files replace it), a default extension and the name of its previous use.
class TFileDialogProxy : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
  Q_PROPERTY(QString Title READ Title WRITE SetTitle)
  Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
 public:
  explicit TFileDialogProxy(QObject* parent = nullptr) : QObject(parent) {}
  QString Filter() const { return filter_; }
  void SetFilter(const QString& v) { filter_ = v; }
  QString Title() const { return title_; }
  void SetTitle(const QString& v) { title_ = v; }
  QString DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const QString& v) { defaultExt_ = v; }
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& v) { fileName_ = v; }
  // The filter entry shown first and, after the dialog, the one chosen: 1 for the first.
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int v) { filterIndex_ = v; }
  // The extension each filter entry adds to a name typed without one (none: DefaultExt).
  QStringList FilterExts() const { return filterExts_; }
  void SetFilterExts(const QStringList& v) { filterExts_ = v; }
  // The filter as Qt's dialogs take it, one entry per description. File systems here tell
  // case apart, so every letter of a pattern becomes a class of both cases ("*.MP4" offers
  // clip.mp4 too), and "*.*" becomes "*" so that names without a dot are offered as well.
  QStringList QtFilters() const;
  static QStringList ToQtFilters(const QString& filter);
  // Just the patterns of one converted entry, for matching names in tests and checks.
  static QStringList PatternsOf(const QString& qtFilter);

 private:
  QString filter_;
  QString title_;
  QString defaultExt_;
  QString fileName_;
  int filterIndex_ = 1;
  QStringList filterExts_;
};

// A menu item whose text is its Caption.
class TMenuItem : public QAction {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ text WRITE setText)
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(int Tag READ Tag WRITE SetTag)
 public:
  explicit TMenuItem(QObject* parent = nullptr) : QAction(parent) {}
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

 private:
  int tag_ = 0;
};

}  // namespace clipmint
