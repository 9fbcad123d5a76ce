/*
 * Builds JSON lines: Utf8SequenceAt measures one UTF-8 sequence, and IsUtf8 and JsonString walk
 * text with it, JsonString escaping ASCII and putting a replacement character for each bad byte.
 * TJsonObject collects quoted fields in body_, comma-separated by Key, and wraps them in braces
 * only in Text. TJsonProgressHost writes a progress event only when the whole percent changes.
 */
#include "cli/json_output.h"

#include "cli/terminal_host.h"
#include "export/export_driver.h"

namespace clipmint::cli {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there does not start one.
// The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // Bounds for the second byte, narrowed by the lead: E0 needs A0 or more (no overlong), ED at
  // most 9F (no surrogates), F0 at least 90, F4 at most 8F (nothing past U+10FFFF).
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const size_t n = Utf8SequenceAt(text, i);
      // A bad byte advances by one only, so the next byte is judged afresh: "\xE2\x82A" gives two
      // replacement characters, then A.
      out += n ? text.substr(i, n) : "\uFFFD";
      i += n ? n : 1;
      continue;
    }
    ++i;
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
  // The comma goes before every field but the first.
  if (!body_.empty()) body_ += ',';
  body_ += JsonString(key) + ':';
}

TJsonObject& TJsonObject::Add(const char* key, const std::string& value) {
  Key(key);
  body_ += JsonString(value);
  return *this;
}

TJsonObject& TJsonObject::AddName(const char* key, const std::string& name) {
  Add(key, name);
  if (IsUtf8(name)) return *this;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : name) {
    // Each byte becomes two lowercase digits, high nibble first: 0xC3 gives "c3".
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return Add((std::string(key) + "_hex").c_str(), hex);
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

// The flush puts each line on the stream at once.
void TJsonObject::WriteLine(std::FILE* out) const {
  std::fputs(Text().c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

void TJsonProgressHost::SetProgress(int32_t partsComplete, int32_t totalParts) {
  const int percent = ProgressPercent(partsComplete, totalParts);
  // shownPercent_ starts at -1, so the first call always reports; it is updated even without a
  // stream.
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  if (!out_) return;
  TJsonObject()
      .Add("event", "progress")
      .AddName("input", input_)
      .Add("percent", int64_t{percent})
      .WriteLine(out_);
}

bool TJsonProgressHost::CancelRequested() { return InterruptRequested(); }

}  // namespace clipmint::cli
