/*
 * Shows the window's modal boxes through Qt widgets. RunFileDialog serves both Open and Save: a
 * TFileDialogProxy supplies the title, filters, their extensions, a 1-based filter index and the
 * last file name, and gets back the entry the user ended on. Errors and questions go into the
 * window through TWindowBox while that window is shown, and otherwise into a standalone
 * QMessageBox.
 */
#include "app/window_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include "app/controls.h"
#include "app/window_box.h"

namespace clipmint {

namespace {

QString RunFileDialog(QWidget* parent, TFileDialogProxy& proxy, bool save) {
  QFileDialog dialog(parent, proxy.Title());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The entries carry case-blind patterns that would read badly; the descriptions say enough.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = proxy.QtFilters();
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(proxy.DefaultExt());
  // A name typed without an extension takes the chosen entry's.
  const QStringList exts = proxy.FilterExts();
  // Filters and extensions pair up by position, so entry i of QtFilters takes entry i of
  // FilterExts; an entry with no extension keeps the current suffix.
  auto follow = [&](const QString& filter) {
    const qsizetype i = filters.indexOf(filter);
    if (i >= 0 && i < exts.size()) dialog.setDefaultSuffix(exts[i]);
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
  // FilterIndex counts from 1: index 2 of three filters picks filters[1]. Zero or an index past
  // the end leaves the dialog's first filter and DefaultExt. The suffix is set here by hand so
  // that it matches the preselected entry from the start.
  if (proxy.FilterIndex() >= 1 && proxy.FilterIndex() <= filters.size()) {
    dialog.selectNameFilter(filters[proxy.FilterIndex() - 1]);
    follow(filters[proxy.FilterIndex() - 1]);
  }
  if (!proxy.FileName().isEmpty()) {
    const QFileInfo previous(proxy.FileName());
    // The previous folder opens only if it still exists; the previous name is preselected either
    // way.
    if (previous.dir().exists()) dialog.setDirectory(previous.dir());
    dialog.selectFile(previous.fileName());
  }
  // Cancelling, or accepting with no file, gives an empty text and leaves the proxy's FilterIndex
  // as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (const qsizetype i = filters.indexOf(dialog.selectedNameFilter()); i >= 0)
    proxy.SetFilterIndex(static_cast<int>(i) + 1);
  return dialog.selectedFiles().constFirst();
}

}  // namespace

QString TQtWindowDialogs::AskOpenFile(QWidget* parent, TFileDialogProxy& dialog) {
  return RunFileDialog(parent, dialog, false);
}

QString TQtWindowDialogs::AskSaveFile(QWidget* parent, TFileDialogProxy& dialog) {
  return RunFileDialog(parent, dialog, true);
}

namespace {

// The window on screen the box belongs in; none (a box without a window, or one while the
// window closes) gets a box of its own.
QWidget* ShownWindow(QWidget* parent) {
  QWidget* window = parent ? parent->window() : nullptr;
  return window && window->isVisible() && !window->isMinimized() ? window : nullptr;
}

}  // namespace

void TQtWindowDialogs::ShowError(QWidget* parent, const QString& title, const QString& text) {
  if (QWidget* window = ShownWindow(parent))
    TWindowBox::Ask(window, TWindowBox::TKind::Message, title, text);
  else
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

bool TQtWindowDialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  if (QWidget* window = ShownWindow(parent))
    return TWindowBox::Ask(window, TWindowBox::TKind::Question, title, text);
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString ApplicationTitle() {
  const QString name = QGuiApplication::applicationDisplayName();
  // Falls back to kAppTitle when the application has no display name.
  return name.isEmpty() ? QString::fromUtf8(kAppTitle) : name;
}

QString ErrorBoxText(const QString& message) {
  static const QString kMarks = QStringLiteral(".!?\u2026\u3002\uff01\uff1f");
  const QString text = message.trimmed();
  // Trimming comes first so that trailing spaces cannot hide a final mark: "Saved  " becomes
  // "Saved." and "Done!" is kept as it is. Empty text stays empty rather than becoming a lone full
  // stop.
  if (text.isEmpty() || kMarks.contains(text.back())) return text;
  return text + QLatin1Char('.');
}

}  // namespace clipmint
