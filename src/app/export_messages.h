// The engine's export refusals worded for the window, in the interface language: the same
// checks and the same numbers clipmint-cli reports in its own words.
#pragma once

#include <QString>

#include "export/export_limits.h"
#include "export/output_target.h"
#include "settings/message_texts.h"

namespace clipmint {

// Why `prepared` cannot be made; empty when it can.
QString SizeRefusalText(const TMessageTexts& texts, const TExportPreparation& prepared);
// The warning for a GIF that many programs will not open; empty when there is none.
QString RarelyReadText(const TMessageTexts& texts, const TExportPreparation& prepared);
// Why the GIF cannot go to `fileName` (as the user chose it).
QString OutputErrorText(const TMessageTexts& texts, const QString& fileName,
                        const TOutputError& error);
// Whether `error` is a refused kind of target (shown as a notice) rather than a failure of the
// system (shown in the error box).
bool IsRefusedTarget(const TOutputError& error);

}  // namespace clipmint
