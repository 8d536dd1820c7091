// CBubbleDlg: a speech bubble shown over a game window when a player at the table chats. The
// bubble is one frame of the per-pixel-alpha picture "bubbledlg.png" (four frames side by side);
// the text, with inline face pictures, is a translucent window of its own (CEditDlg) laid over
// the bubble's text area. Each Show keeps the bubble up for the hide period (4 s) from then; the
// bubble and its text let the mouse through and never take the focus. A skin without the
// picture gives a bubble without size, which is never shown. User-interface thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "util/Color.h"
#include "util/Rect.h"

class CEditDlg;

class CBubbleDlg : public QWidget {
  public:
    static constexpr int kFrames = 4;
    static constexpr int kHideTimer = 1007;
    static constexpr int kHideMs = 4000;

    // parent is the owning window (the game window).
    explicit CBubbleDlg(QWidget* parent = nullptr);
    ~CBubbleDlg() override;

    // Once: the skin folder of "bubbledlg.png", the frame this bubble shows (0-3), the text's
    // background and colour, its opacity (alpha of 255), the text area (bubble coordinates) and
    // the folder of the face pictures (the lobby skin's "gif\").
    void Init(const std::string& skinFolder, int frameIndex, COLORREF textBackground,
              COLORREF textColour, int textAlpha, int left, int top, int right, int bottom,
              const std::string& faceFolder);
    void SetText(const std::string& text);
    // show: the bubble at (x, y) (screen) and its text over the text area, shown without
    // activating them; the hide period starts again. !show: the text, then the bubble, hide.
    void Show(bool show, int x, int y);
    // Only while the bubble is shown: moves it and its text; the hide period goes on.
    void Move(int x, int y);
    // Timer 1007: hides the text and the bubble. Tests call it in place of waiting.
    void OnTimer(int id);

    // The hide period (tests shorten it).
    void SetHidePeriod(int ms) { m_hideTimer.setInterval(ms); }
    int HidePeriod() const { return m_hideTimer.interval(); }
    bool IsHideTimerActive() const { return m_hideTimer.isActive(); }
    int HideTimeLeft() const { return m_hideTimer.remainingTime(); }

    QSize FrameSize() const { return QSize(m_frameWidth, m_frameHeight); }
    int FrameIndex() const { return m_frameIndex; }
    const Rect& TextArea() const { return m_textArea; }
    CEditDlg* TextWindow() const { return m_text.get(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Place(int x, int y);

    std::string m_skinFolder;
    std::unique_ptr<QImage> m_picture;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_frameIndex = 0;
    std::unique_ptr<CEditDlg> m_text;
    Rect m_textArea;
    QTimer m_hideTimer;
};
