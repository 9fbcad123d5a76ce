// INI files with the semantics of Windows profile files, which Options.ini and the language files
// follow: [Section] headers and Key=Value lines, section and key names compared without regard to
// case, blanks around keys and values ignored, values cut to 2047 characters, comment lines
// (";") and lines without "=" not seen as keys.
//
// Writing changes the one line that holds the value (or adds it to its section, or adds the
// section at the end) and keeps every other byte of the file. Each write goes straight to disk
// through a temporary file in the same folder that then replaces the file, so a crash never
// leaves half a file behind. Files are UTF-8; a byte-order mark is accepted and kept.
//
// Only regular files of at most kIniMaxFileBytes are read, without ever blocking: anything else
// (a FIFO, a device, a link to /dev/zero, a huge file) reads as a file without keys, and is
// never written over, so a stray name cannot stall start-up or lose what it names. Nor is a file
// ever written that the next read would refuse: a write that would take it past the limit makes
// room by dropping lines of the sections this object has not written to, the last ones first,
// and fails when even that is not enough. A symbolic link is written through, but a link that
// leads nowhere only gets its target made beside it, never in another folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace clipmint {

inline constexpr int kIniMaxValueLength = 2047;       // characters of one value
inline constexpr int kIniMaxKeyListBytes = 16384;     // key names of one section, a NUL byte each
inline constexpr int64_t kIniMaxFileBytes = 1 << 20;  // larger files are treated as absent

// A failed write; what() is "Unable to write to <full file name>".
class TIniWriteError : public std::runtime_error {
 public:
  explicit TIniWriteError(const QString& fileName);
};

// The integer syntax of profile values: decimal with an optional sign, or hexadecimal after
// "0x", "0X", "$", "x" or "X". nullopt for any other text, an empty one, or a number outside
// the 32-bit signed range.
std::optional<int32_t> ParseProfileInteger(const QString& text);

class TIniFile {
 public:
  // Reads the file now; a missing, unreadable or refused file is a file without keys.
  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return fileName_; }

  // The value of the first Key of the first Section of that name, or nullopt when absent.
  std::optional<QString> Value(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;

  // The key names of a section in file order (duplicates included), as many as fit in
  // kIniMaxKeyListBytes.
  QStringList ReadSection(const QString& section) const;
  // "Key=Value" for every key of ReadSection, the value read by ReadString.
  QStringList ReadSectionValues(const QString& section) const;

  // Set a value and write the file at once. Throws TIniWriteError when the file cannot be
  // written, or when the name holds something that was refused for reading; the file on disk is
  // then unchanged.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int32_t value);
  void WriteBool(const QString& section, const QString& key, bool value);

  // Writes from Hold on change the file's text only; Flush writes it once, throwing as a write
  // would (the file on disk is then unchanged). Every write ends in a sync to the disk, which
  // on a slow disk costs a noticeable moment: a program saving ten keys as it ends pays one.
  void Hold() { held_ = true; }
  void Flush();

 private:
  // One line of the file: its bytes without the line end, and the line end itself
  // ("\n", "\r\n" or empty for a last line without one).
  struct TLine {
    QByteArray Text;
    QByteArray End;
  };
  struct TKeyLine {
    size_t Line;
    QString Key;
    QString Value;
  };
  struct TSection {
    QString Name;
    size_t Header;       // line of the [Section] header
    size_t LastContent;  // last non-blank line of the section (the header if none)
    std::vector<TKeyLine> Keys;
  };

  void Parse();
  const TSection* FindSection(const QString& name) const;
  // Drops lines of sections not in writtenSections_ (and `section`), from the end, until the file
  // fits within kIniMaxFileBytes; false when it cannot be made to fit.
  bool FitWithinLimit(const QString& section);
  void Save() const;
  QByteArray NewLineEnd() const;

  QString fileName_;
  bool refused_ = false;  // something is there that must not be read, nor replaced
  QByteArray bom_;
  std::vector<TLine> lines_;
  std::vector<TSection> sections_;
  QStringList writtenSections_;  // the sections this object has written: never made room from
  bool held_ = false;
  bool unsaved_ = false;  // written while held
};

}  // namespace clipmint
