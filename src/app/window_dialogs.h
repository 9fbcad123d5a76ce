// Everything the window asks the user in a modal box: the Open and Save dialogs, the error box
// and the Yes/No question. The window talks to this interface only, so tests answer in place of
// the user; TQtWindowDialogs shows the real boxes.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace clipmint {

class TFileDialogProxy;

inline constexpr char kAppTitle[] = "Clipmint 1.3.0.0";

class TWindowDialogs {
 public:
  virtual ~TWindowDialogs() = default;
  // The chosen file, or an empty text when the user cancelled. The dialog's filter, title,
  // default extension and previous file name come from `dialog`, and the filter entry chosen
  // goes back into it (FilterIndex).
  virtual QString AskOpenFile(QWidget* parent, TFileDialogProxy& dialog) = 0;
  // As AskOpenFile, asking before an existing file is replaced.
  virtual QString AskSaveFile(QWidget* parent, TFileDialogProxy& dialog) = 0;
  // A box with an OK button, inside the parent's window while that is on screen.
  virtual void ShowError(QWidget* parent, const QString& title, const QString& text) = 0;
  // A question with Yes and No, inside the parent's window while that is on screen; true for
  // Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
};

class TQtWindowDialogs final : public TWindowDialogs {
 public:
  QString AskOpenFile(QWidget* parent, TFileDialogProxy& dialog) override;
  QString AskSaveFile(QWidget* parent, TFileDialogProxy& dialog) override;
  void ShowError(QWidget* parent, const QString& title, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
};

// The application's title as the task bar and the error box show it.
QString ApplicationTitle();

// An error's message as the error box shows it: a full stop is added unless the text already
// ends in a sentence mark.
QString ErrorBoxText(const QString& message);

}  // namespace clipmint
