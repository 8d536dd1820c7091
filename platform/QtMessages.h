// Qt's own messages as the program's diagnostics (base/Diagnostics.h): its debug and information
// lines to the program's log only, and so the warnings that the program's own set-up makes
// certain (ExpectQtWarning); other warnings and critical messages to the log and, once each, to
// standard error. A fatal message ends the program as Qt's own handler does.
//
// Main thread, before the application object; the handler itself runs on any thread.
#pragma once

#include <string>

namespace Platform {

// Installs the handler.
void RouteQtMessages();
// A warning the program's set-up causes on purpose (its exact text, the category's name left
// out): logged as information, never shown.
void ExpectQtWarning(std::string text);

}  // namespace Platform
