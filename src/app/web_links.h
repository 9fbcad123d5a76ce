// The window's two links: the title opens the About page and Help opens the usage guide in the
// interface language. Both are local pages shipped beside the executable and go through one
// opener, OpenURL, which hands the address to the desktop and, for a ".htm" page nothing
// opens, lets the user pick a program for it. The caller says so when nothing opened it.
#pragma once

#include <QString>

namespace clipmint {

// What OpenURL needs of the desktop; tests stand in their own.
class TDesktopServices {
 public:
  virtual ~TDesktopServices() = default;
  // Opens the address in the program the desktop has for it; false when nothing can.
  virtual bool OpenAddress(const QString& address) = 0;
  // Lets the user choose a program and opens the page with it (the "Open With" of a desktop);
  // false when none was chosen or it could not start.
  virtual bool OfferOpenWith(const QString& address) = 0;
};

// The desktop's own services: the default browser through QDesktopServices (after checking
// that a program is registered for a local page), and a file dialog to choose a program, which
// is then started directly with the page as its one argument, never through a shell.
TDesktopServices& SystemDesktopServices();

// Makes `services` the ones OpenURL uses (nullptr: the system's). The caller keeps ownership.
void SetDesktopServices(TDesktopServices* services);

// The extension of an address: from its last "." that comes after the last "/", "\" or ":",
// dot included; empty when there is none.
QString AddressExtension(const QString& address);

// Blank (after trimming): nothing. Otherwise the untrimmed address is opened; when that fails
// and the extension is ".htm" in any case, the user is offered to choose a program. False when
// the address was not blank and nothing opened it.
bool OpenURL(const QString& address);

// The three pages, in `helpDir` (TAppPaths::HelpDir, ending in a separator).
QString AboutPageAddress(const QString& helpDir);
// The Chinese guide for LanguageIndex 6, the English one otherwise.
QString GuideAddress(const QString& helpDir, int languageIndex);

}  // namespace clipmint
