// The notice that a web page could not be opened, shown when no browser starts on this
// computer: it says so and gives the page's address as text the player can select and copy
// into a browser of his own. Non-modal, over its owner (transient for it), deleted when closed.
// User-interface thread.
#pragma once

#include <string>

class QMessageBox;
class QWidget;

extern const char kLinkNotOpened[];

// The box, shown; owner may be null.
QMessageBox* ShowLinkNotOpened(QWidget* owner, const std::string& url);
