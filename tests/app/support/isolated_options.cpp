// Linked into every window test: windows start from the design defaults and leave no
// Options.ini behind, so one test's choices never reach the next one (or a developer's run of
// the program from the same folder). Tests of the options file choose a file of their own.
#include <QCoreApplication>

#include "settings/options.h"

namespace {

void KeepNoOptions() { clipmint::SetOptionsFileForTesting(QString()); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(KeepNoOptions)
