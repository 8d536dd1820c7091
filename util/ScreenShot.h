// Screenshots of a game window: the window's image with the platform logo blended in, saved as
// JPEG to <save folder>/<sub-folder>/<yyyy-mm-dd>/<hh-mm-ss>.jpg. User-interface thread only.
#pragma once

#include <QImage>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class QWidget;

class CScreenShot {
  public:
    using Clock = std::function<std::tm()>;  // local time

    CScreenShot();
    ~CScreenShot();

    // Loads <skin>common\logo.png; the save folder is a data or filesystem path.
    void Init(const std::string& skinDir, const std::string& saveDir, int alpha);
    // Grabs the window (the offscreen and Wayland platforms give no screen image) and saves
    // it with the logo at (x, y). Returns the file's path, or "" when the sub-folder is no
    // single name, a folder cannot be made or the file cannot be written.
    std::string Capture(const std::string& subDir, int x, int y, QWidget& window);
    // The same for an image already taken.
    std::string Save(const std::string& subDir, int x, int y, QImage shot);

    // The local time; the system's unless set.
    void SetClock(Clock clock);
    const QImage* Logo() const { return m_logo.get(); }

  private:
    std::string m_skinDir;
    std::unique_ptr<QImage> m_logo;
    std::string m_saveDir;  // ends with '/'
    int m_alpha = 255;
    Clock m_clock;
};
