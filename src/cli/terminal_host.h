// The export host of clipmint-cli: a progress bar on a terminal, and Ctrl-C as the Cancel button.
#pragma once

#include <cstdint>
#include <cstdio>

#include "export/export_host.h"

namespace clipmint::cli {

// Makes the first SIGINT (or SIGTERM) ask for a cancel; a second one ends the process as usual,
// unless `secondPressEnds` is false (a job of several, which may hear one press twice: from the
// terminal and passed on by the run that started it).
void InstallInterruptHandler(bool secondPressEnds = true);
bool InterruptRequested();

class TTerminalHost final : public TExportHost {
 public:
  // `out` receives the bar when `showBar` is true (stderr on a terminal).
  TTerminalHost(bool showBar, std::FILE* out) : showBar_(showBar), out_(out) {}

  void BeginExport() override {}
  void ShowProgressBox(bool visible) override;
  void SetProgress(int32_t partsComplete, int32_t totalParts) override;
  void ProcessPendingEvents() override {}
  bool CancelRequested() override { return InterruptRequested(); }
  void ShowCurrentFrame() override {}
  void EndExport() override {}

 private:
  void Draw(int percent);

  bool showBar_;
  std::FILE* out_;
  bool visible_ = false;
  int shownPercent_ = -1;
};

}  // namespace clipmint::cli
