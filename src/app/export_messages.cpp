/*
 * Turns export refusals and output errors into the window's messages by filling the localized
 * templates in TMessageTexts with numbers from the preparation or the error. The refusal and
 * warning functions return an empty string when there is nothing to report, so callers can test
 * isEmpty. OutputErrorText uses IsRefusedTarget to choose between a not-a-file notice and a save
 * failure carrying the system's error text.
 */
#include "app/export_messages.h"

#include <cstring>

namespace clipmint {

QString SizeRefusalText(const TMessageTexts& texts, const TExportPreparation& prepared) {
  const QString width = QString::number(prepared.Params.OutWidth);
  const QString height = QString::number(prepared.Params.OutHeight);
  switch (prepared.Refusal) {
    case TSizeRefusal::Impossible:
      return texts.MS_SizeImpossible.arg(width, height, QString::number(kGifMaxSide));
    case TSizeRefusal::Memory:
      return texts.MS_SizeMemory.arg(width, height, QString::number(prepared.NeedMiB),
                                     QString::number(prepared.LimitMiB));
    case TSizeRefusal::None:
      break;
  }
  // A preparation with no refusal yields an empty text.
  return {};
}

QString RarelyReadText(const TMessageTexts& texts, const TExportPreparation& prepared) {
  if (!prepared.RarelyRead) return {};
  return texts.MS_SizeRarelyRead.arg(QString::number(prepared.Params.OutWidth),
                                     QString::number(prepared.Params.OutHeight),
                                     QString::number(kWidelyReadSide));
}

// These are targets that are not regular files; every other problem counts as a failure.
bool IsRefusedTarget(const TOutputError& error) {
  switch (error.Problem) {
    case TOutputProblem::Folder:
    case TOutputProblem::Fifo:
    case TOutputProblem::Socket:
    case TOutputProblem::Device:
    case TOutputProblem::NotRegular:
      return true;
    default:
      return false;
  }
}

QString OutputErrorText(const TMessageTexts& texts, const QString& fileName,
                        const TOutputError& error) {
  if (IsRefusedTarget(error)) return texts.MS_SaveNotFile.arg(fileName);
  // The folder refused the new file: it is the folder that needs looking at.
  if (error.Problem == TOutputProblem::FolderRefused)
    return texts.MS_SaveFailed.arg(QString::fromStdString(error.Name),
                                   QString::fromLocal8Bit(std::strerror(error.Errno)));
  // Other failures name the file as the user chose it, with strerror's text for the errno.
  return texts.MS_SaveFailed.arg(fileName, QString::fromLocal8Bit(std::strerror(error.Errno)));
}

}  // namespace clipmint
