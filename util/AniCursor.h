// An animated cursor read from a Windows .ani file (a RIFF "ACON" form), as skins ship them:
//   "anih"         the header: frame and step counts, default rate, flags (frames must be icons)
//   "rate"         optional, one display time per step in jiffies (1/60 s)
//   "seq "         optional, the frame shown at each step
//   LIST "fram"    the frames, each an "icon" chunk holding a whole .cur or .ico file
// Each frame is the directory entry nearest 32 x 32, decoded by Qt's ICO reader; a cursor entry
// carries its hot spot, an icon's hot spot is its centre. Skins come as downloaded packages, so
// every count and size is checked: a file that is truncated, has a chunk running past its end or
// breaks any rule reads as no cursor at all. Plain data: any thread.
#pragma once

#include <QImage>
#include <QPoint>
#include <string>
#include <string_view>
#include <vector>

struct AniCursorFrame {
    QImage image;  // Format_ARGB32_Premultiplied, 1 to 256 pixels a side
    QPoint hotSpot;
};

struct AniCursorStep {
    int frame = 0;    // index into the frames
    int jiffies = 1;  // display time, 1/60 s, at least 1
};

class CAniCursor {
  public:
    static constexpr std::size_t kMaxFileSize = 4 << 20;
    static constexpr int kMaxFrames = 256;
    static constexpr int kMaxSteps = 1024;
    static constexpr int kMaxJiffies = 60 * 60;  // a minute a step at most
    static constexpr int kMaxSide = 256;

    // Reads a file's bytes; on failure the cursor is null and error (when given) says why.
    bool Read(std::string_view bytes, std::string* error = nullptr);
    // Reads a skin file (a '\' data path, found without regard to case); false and a log line
    // when it is missing or bad.
    bool Load(std::string_view path);

    bool IsNull() const { return m_frames.empty(); }
    const std::vector<AniCursorFrame>& Frames() const { return m_frames; }
    const std::vector<AniCursorStep>& Steps() const { return m_steps; }
    // The display time of a step in milliseconds (jiffies rounded to the nearest ms).
    int StepMilliseconds(int step) const;

  private:
    std::vector<AniCursorFrame> m_frames;
    std::vector<AniCursorStep> m_steps;
};
