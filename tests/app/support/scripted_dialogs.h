// Answers the window's boxes from a script and records what was asked, so window tests can act
// as the user in front of the Open and Save dialogs, the error box and the Yes/No question.
#pragma once

#include <QList>
#include <QStringList>

#include "app/controls.h"
#include "app/window_dialogs.h"

namespace clipmint::test {

class TScriptedDialogs final : public TWindowDialogs {
 public:
  QStringList OpenAnswers;  // taken from the front; an empty list cancels
  QStringList SaveAnswers;
  QList<bool> YesNoAnswers;
  int OpenAsked = 0;
  int SaveAsked = 0;
  QString SaveStartName;         // the name the save dialog was offered last
  int SaveStartFilter = 0;       // the filter entry it showed first (1: the first)
  QList<int> SaveFilterAnswers;  // the entry chosen with each answer; none: the one shown
  QStringList Errors;            // "title|text"
  QStringList Questions;         // "title|text"

  QString AskOpenFile(QWidget*, TFileDialogProxy&) override {
    ++OpenAsked;
    return OpenAnswers.isEmpty() ? QString() : OpenAnswers.takeFirst();
  }
  QString AskSaveFile(QWidget*, TFileDialogProxy& dialog) override {
    ++SaveAsked;
    SaveStartName = dialog.FileName();
    SaveStartFilter = dialog.FilterIndex();
    if (!SaveFilterAnswers.isEmpty()) dialog.SetFilterIndex(SaveFilterAnswers.takeFirst());
    return SaveAnswers.isEmpty() ? QString() : SaveAnswers.takeFirst();
  }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    Errors << title + '|' + text;
  }
  bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
    Questions << title + '|' + text;
    return !YesNoAnswers.isEmpty() && YesNoAnswers.takeFirst();
  }
};

}  // namespace clipmint::test
