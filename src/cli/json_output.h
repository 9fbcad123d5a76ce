// clipmint-cli's machine-readable output: one JSON object per line, flushed at once, so that a
// script can follow an export as it runs. TJsonObject builds one line; TJsonProgressHost reports
// the export's progress as events.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "export/export_host.h"

namespace clipmint::cli {

// A JSON object built field by field; strings are escaped, bytes above 0x7F pass unchanged (UTF-8
// names stay readable).
class TJsonObject {
 public:
  TJsonObject& Add(const char* key, const std::string& value);
  TJsonObject& Add(const char* key, const char* value) { return Add(key, std::string(value)); }
  TJsonObject& Add(const char* key, int64_t value);
  TJsonObject& Add(const char* key, int32_t value) { return Add(key, int64_t{value}); }
  TJsonObject& Add(const char* key, bool value);
  TJsonObject& Add(const char* key, const TJsonObject& value);
  std::string Text() const { return "{" + body_ + "}"; }
  // Writes the object and a newline to `out` and flushes it.
  void WriteLine(std::FILE* out) const;

 private:
  void Key(const char* key);
  std::string body_;
};

// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

// Progress events {"event":"progress","input":...,"percent":N}, one per whole percent; Ctrl-C
// cancels.
class TJsonProgressHost final : public TExportHost {
 public:
  TJsonProgressHost(std::FILE* out, std::string input) : out_(out), input_(std::move(input)) {}

  void BeginExport() override {}
  void ShowProgressBox(bool) override {}
  void SetProgress(int32_t partsComplete, int32_t totalParts) override;
  void ProcessPendingEvents() override {}
  bool CancelRequested() override;
  void ShowCurrentFrame() override {}
  void EndExport() override {}

 private:
  std::FILE* out_;
  std::string input_;
  int shownPercent_ = -1;
};

}  // namespace clipmint::cli
