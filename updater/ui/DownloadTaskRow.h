// DownloadTaskRow: one row of the download list, the state of one update task as its events
// have shown it: name, sizes, percent, phase, speed and state text. The list owns its rows.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "updater/Core/UpdateEvent.h"
#include "util/Color.h"
#include "util/Rect.h"

class QDCanvas;
class QDListCtrl;
class QFont;

class DownloadTaskRow {
  public:
    enum Phase : int { kNoPhase = 0, kChecking = 1, kDownloading = 2, kInstalling = 3 };

    DownloadTaskRow(QDListCtrl* list, int rowId) : list(list), rowId(rowId) {}

    // Draws the row into its rectangle: the selection or hover fill, then the cells of the
    // list's first four columns.
    void Draw(QDCanvas& canvas, const Rect& rect, const QFont& font);

    QDListCtrl* list;
    int rowId;
    UpdateEvent event;  // the last event taken from the task
    int percent = 0;
    int64_t finishedBytes = 0;  // the sizes of the downloads that completed
    int64_t totalSize = 0;      // what the task downloads; 0 until known
    int speed = 0;              // bytes per second
    std::string taskName;
    std::string stateText = "正在连接";
    bool finished = false;
    int taskId = 0;
    int phase = kNoPhase;
    Rect rect;  // where it was drawn last
    bool hovered = false;
    bool selected = false;

  private:
    void DrawCellText(QDCanvas& canvas, const QFont& font, const Rect& cell,
                      const std::string& text);
    void DrawProgress(QDCanvas& canvas, const QFont& font, const Rect& cell);
};

// Each of red, green and blue: a * (255 - w) / 255 + b * w / 255, each quotient truncated.
COLORREF BlendColor(COLORREF a, COLORREF b, int w);
