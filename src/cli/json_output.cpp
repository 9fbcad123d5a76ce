#include "cli/json_output.h"

#include "cli/terminal_host.h"
#include "export/export_driver.h"

namespace clipmint::cli {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

void TJsonObject::Key(const char* key) {
  if (!body_.empty()) body_ += ',';
  body_ += JsonString(key) + ':';
}

TJsonObject& TJsonObject::Add(const char* key, const std::string& value) {
  Key(key);
  body_ += JsonString(value);
  return *this;
}

TJsonObject& TJsonObject::Add(const char* key, int64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

TJsonObject& TJsonObject::Add(const char* key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

TJsonObject& TJsonObject::Add(const char* key, const TJsonObject& value) {
  Key(key);
  body_ += value.Text();
  return *this;
}

void TJsonObject::WriteLine(std::FILE* out) const {
  std::fputs(Text().c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

void TJsonProgressHost::SetProgress(int32_t partsComplete, int32_t totalParts) {
  const int percent = ProgressPercent(partsComplete, totalParts);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  if (!out_) return;
  TJsonObject()
      .Add("event", "progress")
      .Add("input", input_)
      .Add("percent", int64_t{percent})
      .WriteLine(out_);
}

bool TJsonProgressHost::CancelRequested() { return InterruptRequested(); }

}  // namespace clipmint::cli
