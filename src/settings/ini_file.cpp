/*
 * Reads a settings file into a list of lines, each keeping its text and its own line ending, and
 * Parse indexes sections and keys over that list by line number. Writes edit those lines in place,
 * so comments, order and line endings survive. Every change to lines_ must be followed by Parse,
 * because sections_ holds line indices. WriteString keeps a copy of the lines and puts it back if
 * trimming to the size limit or saving fails. While held_ is set, writes only mark unsaved_, and
 * Flush saves them.
 */
#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <climits>

namespace clipmint {

namespace {

// Stripped on reading into bom_ and written back unchanged by Save.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Section and key names match without regard to case.
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Gives the digit's value, or -1. The caller also rejects digits at or above the base, so a
// decimal number refuses a-f.
int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Line breaks inside a value would split it into two lines of the file.
QString OneLine(QString value) {
  value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return value;
}

bool Acceptable(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_size <= kIniMaxFileBytes;
}

// The whole file when it is a regular file within the size limit, otherwise nullopt. Opening
// without blocking and checking again through the descriptor keeps a FIFO slipped in after the
// first look from stalling the read.
std::optional<QByteArray> ReadBoundedFile(const QByteArray& path) {
  // stat follows links, so a link to a regular file passes this first look.
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !Acceptable(st)) return std::nullopt;
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0 || !Acceptable(st)) return std::nullopt;
  // One byte more than allowed tells a file that grew past the limit.
  QByteArray data(static_cast<qsizetype>(kIniMaxFileBytes + 1), Qt::Uninitialized);
  qsizetype size = 0;
  // Reads until end of file or kIniMaxFileBytes + 1 bytes, retrying calls cut short by a signal.
  while (size < data.size()) {
    const ssize_t n = ::read(fd, data.data() + size, static_cast<size_t>(data.size() - size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    size += n;
  }
  if (size > kIniMaxFileBytes) return std::nullopt;
  data.truncate(size);
  return data;
}

// Whether `path` is a symbolic link whose chain ends at a name that does not exist outside the
// link's own folder: writing through it would make a file wherever the link points.
bool DanglingLinkLeadsElsewhere(const QString& path) {
  struct stat st {};
  QByteArray at = QFile::encodeName(path);
  if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  // The canonical folder holding the link itself; the chain's final missing name must lie in this
  // same folder.
  const QString home = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
  // Each hop resolves one link; after 40 hops the chain is taken as a loop.
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(at.constData(), &st) != 0) {
      const QString folder =
          QFileInfo(QFileInfo(QFile::decodeName(at)).absolutePath()).canonicalFilePath();
      // canonicalFilePath is empty when the folder does not exist, so a missing folder also counts
      // as elsewhere.
      return folder.isEmpty() || folder != home;
    }
    if (!S_ISLNK(st.st_mode)) return false;
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(at.constData(), target.data(), static_cast<size_t>(target.size()));
    // A result that fills the whole buffer may be cut short, so it cannot be followed.
    if (n <= 0 || n >= target.size()) return true;
    target.truncate(n);
    // A relative target is resolved against the folder of the link that holds it.
    if (!target.startsWith('/'))
      target = QFile::encodeName(QFileInfo(QFile::decodeName(at)).absolutePath()) + '/' + target;
    at = target;
  }
  return true;  // a loop: nothing sound to write to
}

}  // namespace

TIniWriteError::TIniWriteError(const QString& fileName)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(fileName).toStdString()) {}

// A "0x", "$", "x" or "X" prefix selects hex, and only decimal takes a sign. Empty text, a bare
// prefix or a bare sign gives nullopt. "0xFFFFFFFF" reaches 4294967295, which passes the limit
// 2147483647, so it is refused.
std::optional<int32_t> ParseProfileInteger(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  int base = 10;
  bool negative = false;
  if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    i = 2;
  } else if (n > 0 && (text[0] == QLatin1Char('$') || text[0] == QLatin1Char('x') ||
                       text[0] == QLatin1Char('X'))) {
    base = 16;
    i = 1;
  } else if (n > 0 && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
    negative = text[0] == QLatin1Char('-');
    i = 1;
  }
  if (i == n) return std::nullopt;
  // One past the largest magnitude that fits, so that "-2147483648" is accepted.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (; i < n; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return std::nullopt;
  }
  // "-2147483648" reaches magnitude 2147483648, equal to the limit, and negates to INT32_MIN,
  // which fits.
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {
  QByteArray data;
  if (!fileName.isEmpty()) {
    const QByteArray path = QFile::encodeName(fileName);
    if (std::optional<QByteArray> bytes = ReadBoundedFile(path))
      data = std::move(*bytes);
    else
      refused_ = ::access(path.constData(), F_OK) == 0;
  }
  if (data.startsWith(kUtf8Bom)) {
    bom_ = kUtf8Bom;
    data.remove(0, kUtf8Bom.size());
  }
  // Each line keeps "\r\n", "\n" or an empty ending for a last line without one. For example,
  // "a\r\nb" gives {"a", "\r\n"} and {"b", ""}.
  qsizetype start = 0;
  while (start < data.size()) {
    const qsizetype nl = data.indexOf('\n', start);
    if (nl < 0) {
      lines_.push_back({data.mid(start), QByteArray()});
      break;
    }
    qsizetype end = nl;
    if (end > start && data[end - 1] == '\r') --end;
    lines_.push_back({data.mid(start, end - start), data.mid(end, nl + 1 - end)});
    start = nl + 1;
  }
  Parse();
}

// Lines before the first header belong to no section and are ignored. LastContent is the last
// non-blank line of the section, comments included, so that new keys go after it. Duplicate keys
// are all listed.
void TIniFile::Parse() {
  sections_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const QString line = QString::fromUtf8(lines_[i].Text).trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1Char('['))) {
      qsizetype close = line.indexOf(QLatin1Char(']'));
      // A header without ']' takes the rest of its line as the name.
      if (close < 0) close = line.size();
      sections_.push_back({line.mid(1, close - 1).trimmed(), i, i, {}});
      continue;
    }
    if (sections_.empty()) continue;
    TSection& section = sections_.back();
    section.LastContent = i;
    if (line.startsWith(QLatin1Char(';'))) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty()) continue;
    section.Keys.push_back({i, key, line.mid(eq + 1).trimmed().left(kIniMaxValueLength)});
  }
}

// With duplicate section names, the first one answers.
const TIniFile::TSection* TIniFile::FindSection(const QString& name) const {
  for (const TSection& section : sections_)
    if (SameName(section.Name, name)) return &section;
  return nullptr;
}

// With duplicate keys, the first one in the section answers.
std::optional<QString> TIniFile::Value(const QString& section, const QString& key) const {
  if (const TSection* s = FindSection(section))
    for (const TKeyLine& k : s->Keys)
      if (SameName(k.Key, key)) return k.Value;
  return std::nullopt;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  return Value(section, key).value_or(def);
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
  const std::optional<QString> text = Value(section, key);
  if (!text) return def;
  return ParseProfileInteger(*text).value_or(def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Counts each key's UTF-8 bytes plus one and stops before the total passes kIniMaxKeyListBytes.
QStringList TIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  const TSection* s = FindSection(section);
  if (!s) return keys;
  qsizetype bytes = 0;
  for (const TKeyLine& k : s->Keys) {
    bytes += k.Key.toUtf8().size() + 1;
    if (bytes > kIniMaxKeyListBytes) break;
    keys.append(k.Key);
  }
  return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  QStringList lines;
  for (const QString& key : ReadSection(section))
    lines.append(key + QLatin1Char('=') + ReadString(section, key, QString()));
  return lines;
}

// New lines copy the first ending found, so a file with "\r\n" endings keeps them.
QByteArray TIniFile::NewLineEnd() const {
  for (const TLine& line : lines_)
    if (!line.End.isEmpty()) return line.End;
  return QByteArrayLiteral("\n");
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // Kept so that any failure below restores the lines exactly.
  const std::vector<TLine> before = lines_;
  const QByteArray text = OneLine(value).toUtf8();
  bool replaced = false;
  if (const TSection* s = FindSection(section)) {
    for (const TKeyLine& k : s->Keys) {
      if (SameName(k.Key, key)) {
        // Keeps the existing key's spelling; any spacing around '=' on that line is lost.
        lines_[k.Line].Text = k.Key.toUtf8() + '=' + text;
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      const size_t at = s->LastContent + 1;
      // When the last content is the file's final line, it has no ending, so it gets one;
      // otherwise the new line would join it.
      if (lines_[s->LastContent].End.isEmpty()) lines_[s->LastContent].End = NewLineEnd();
      lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(at),
                    TLine{key.trimmed().toUtf8() + '=' + text, NewLineEnd()});
      replaced = true;
    }
  }
  // No such section: a new one is appended at the end.
  if (!replaced) {
    const QByteArray end = NewLineEnd();
    if (!lines_.empty() && lines_.back().End.isEmpty()) lines_.back().End = end;
    lines_.push_back({'[' + section.trimmed().toUtf8() + ']', end});
    lines_.push_back({key.trimmed().toUtf8() + '=' + text, end});
  }
  try {
    if (!FitWithinLimit(section)) throw TIniWriteError(QFileInfo(fileName_).absoluteFilePath());
    if (held_)
      unsaved_ = true;
    else
      Save();
  } catch (...) {
    // Parse again, since the section indices describe the edited lines.
    lines_ = before;
    Parse();
    throw;
  }
  Parse();
  // Sections written before are protected when FitWithinLimit trims the file.
  if (!writtenSections_.contains(section, Qt::CaseInsensitive)) writtenSections_.append(section);
}

bool TIniFile::FitWithinLimit(const QString& section) {
  qsizetype total = bom_.size();
  for (const TLine& line : lines_) total += line.Text.size() + line.End.size();
  if (total <= kIniMaxFileBytes) return true;
  // lines_ has changed since the last Parse, so the indices must be rebuilt first.
  Parse();
  // The section each line belongs to (-1: before the first header), whether it is ours, and how
  // many of its lines below the header are left: a header goes only once its lines have gone.
  std::vector<int> owner(lines_.size(), -1);
  std::vector<bool> ours(sections_.size(), false);
  std::vector<size_t> below(sections_.size(), 0);
  for (size_t s = 0; s < sections_.size(); ++s) {
    // A section runs from its header to the next header, or to the end of the file.
    const size_t end = s + 1 < sections_.size() ? sections_[s + 1].Header : lines_.size();
    for (size_t i = sections_[s].Header; i < end; ++i) owner[i] = static_cast<int>(s);
    below[s] = end - sections_[s].Header - 1;
    ours[s] = SameName(sections_[s].Name, section) ||
              writtenSections_.contains(sections_[s].Name, Qt::CaseInsensitive);
  }
  std::vector<bool> dropped(lines_.size(), false);
  // Drops from the bottom up until the total fits. Lines before the first header may go; protected
  // sections never lose any line.
  for (size_t i = lines_.size(); i-- > 0 && total > kIniMaxFileBytes;) {
    const int s = owner[i];
    // A header stays while any line below it remains.
    if (s >= 0 && (ours[s] || (i == sections_[s].Header && below[s] > 0))) continue;
    if (s >= 0 && i != sections_[s].Header) --below[s];
    total -= lines_[i].Text.size() + lines_[i].End.size();
    dropped[i] = true;
  }
  std::vector<TLine> kept;
  kept.reserve(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i)
    if (!dropped[i]) kept.push_back(std::move(lines_[i]));
  lines_ = std::move(kept);
  // False when the protected sections alone still pass the limit.
  return total <= kIniMaxFileBytes;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::Flush() {
  held_ = false;
  if (!unsaved_) return;
  unsaved_ = false;
  Save();
}

void TIniFile::Save() const {
  const QString fullName = QFileInfo(fileName_).absoluteFilePath();
  // The temporary file would replace even a write-protected file; honour the protection.
  const QFileInfo info(fullName);
  // A write-protected file must not be replaced.
  if (info.exists() && !info.isWritable()) throw TIniWriteError(fullName);
  // Replacing a device, a FIFO or a file too large to have been read would destroy what it is.
  if (refused_ || (info.exists() && !info.isFile())) throw TIniWriteError(fullName);
  if (DanglingLinkLeadsElsewhere(fullName)) throw TIniWriteError(fullName);
  QByteArray data = bom_;
  for (const TLine& line : lines_) data += line.Text + line.End;
  // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves the old
  // file whole.
  QSaveFile file(fullName);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    throw TIniWriteError(fullName);
}

}  // namespace clipmint
