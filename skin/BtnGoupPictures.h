// The strips of a window's buttons decoded ahead of its first paint, for a window about to show
// (the lobby decodes those of its main window's shown pages in idle time before the login).
// User-interface thread.
#pragma once

class QWidget;

// Decodes now the strips and badges that the button groups whose parent is window would draw
// (their visible buttons'); the groups decode them at their first draw otherwise.
void DecodeShownButtonPictures(const QWidget* window);
