// What the pages shown inside another window share (the centre pages, the bank's and the player
// data's pages): their window variant, the reload rule of their pictures, the page buttons and
// the few ways they draw pictures. User-interface thread.
#pragma once

#include <QImage>
#include <memory>
#include <span>
#include <string>

#include "skin/IBtnGroup.h"
#include "skin/SkinWindow.h"
#include "util/Rect.h"

class QPainter;
class QWidget;

// A child page: presses and moves go to its own handlers and its buttons, no drag, no leave
// tracking, square corners, no frame of its own.
SkinVariant PageVariant();

// A picture that was loaded is loaded again from path (null when the new skin lacks it); one
// that was never loaded stays absent.
void ReloadIfLoaded(std::unique_ptr<QImage>& picture, const std::string& path);
void ReloadIfLoaded(CDeferredImage& picture, const std::string& path);

// The window's button group (number colour white) with the table's buttons, normal.
std::unique_ptr<IBtnGroup> MakeButtons(QWidget* owner, IBtnGroupCallback* callback,
                                       const std::string& skinDir,
                                       std::span<const ButtonPlace> buttons);

// The background at (0, 0) in its size; without one the page's palette.
void DrawPageBackground(QPainter& painter, QWidget* page, const QImage* background);
// A picture in its own size, centred in rect.
void DrawCentred(QPainter& painter, const QImage& picture, const Rect& rect);
// Frame `index` of a strip of `frames` equal frames side by side, in its own size at the top
// left corner of rect; nothing without the strip or for an index outside it.
void DrawFrameAt(QPainter& painter, const QImage* strip, int frames, int index, const Rect& rect);
// The same frame centred in rect.
void DrawFrameCentred(QPainter& painter, const QImage* strip, int frames, int index,
                      const Rect& rect);
