#include "cli/terminal_host.h"

#include <signal.h>

#include <atomic>
#include <cmath>
#include <string>

#include "export/export_driver.h"

namespace clipmint::cli {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

extern "C" void OnInterrupt(int) { interrupted.store(true, std::memory_order_relaxed); }

constexpr int kBarWidth = 40;

}  // namespace

void InstallInterruptHandler(bool secondPressEnds) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // One press cancels cleanly; should the export not stop, the next press ends the process.
  // No SA_RESTART: a write that blocks on a stalled pipe returns, so the press is not lost.
  action.sa_flags = secondPressEnds ? SA_RESETHAND : 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return interrupted.load(std::memory_order_relaxed); }

void TTerminalHost::ShowProgressBox(bool visible) {
  if (!showBar_ || visible == visible_) return;
  visible_ = visible;
  if (visible) {
    shownPercent_ = -1;
    Draw(0);
  } else {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

void TTerminalHost::SetProgress(int32_t partsComplete, int32_t totalParts) {
  if (!showBar_ || !visible_) return;
  Draw(ProgressPercent(partsComplete, totalParts));
}

void TTerminalHost::Draw(int percent) {
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  const int filled = percent * kBarWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  std::fprintf(out_, "\r[%s] %3d%%", bar.c_str(), percent);
  std::fflush(out_);
}

}  // namespace clipmint::cli
