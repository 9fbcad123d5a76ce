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

// A JSON object built field by field; strings are escaped, valid UTF-8 passes unchanged and every
// byte that is not part of a valid UTF-8 sequence becomes U+FFFD, so each line is valid JSON.
class TJsonObject {
 public:
  TJsonObject& Add(const char* key, const std::string& value);
  // A file name: as Add, and when the name is not valid UTF-8 also "<key>_hex" with its bytes in
  // hexadecimal, so that a script can still find the file the mended text no longer names.
  TJsonObject& AddName(const char* key, const std::string& name);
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

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsUtf8(const std::string& text);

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
