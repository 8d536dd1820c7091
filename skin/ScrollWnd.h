// CScrollWnd: the toolkit's skinned scroll bar, a child widget drawn from one image of 7 x 3
// cells (columns: up, down, vertical thumb, track, left, right, horizontal thumb; rows: normal,
// hover, pressed). It keeps no range of its own: the owner places it and gives it the content
// geometry on every paint (SetContent), and the bar reports each user scroll to the owner with
// WM_SKINSCROLL (wParam the orientation, lParam the new content offset), sent.
//
// Arrow, track and wheel steps move the offset in content units from the last SetContent;
// dragging moves the thumb in pixels. A held button repeats every 50 ms (timer 1001, which runs
// only while the button is held).
// User-interface thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "skin/ScrollModel.h"

class CScrollWnd : public QWidget {
  public:
    enum { HORIZONTAL = 0, VERTICAL = 1 };
    static constexpr int kRepeatTimer = 1001;
    static constexpr int kRepeatMs = 50;

    // owner receives WM_SKINSCROLL and the keyboard focus on a press; it is also the parent.
    explicit CScrollWnd(QWidget* owner);
    ~CScrollWnd() override;

    // Stores orientation and step and loads the image.
    void Init(const std::string& imagePath, int orientation, int lineStep);
    // Replaces the image when one is loaded (none is loaded otherwise); repaints.
    void SetImage(const std::string& imagePath);
    // Called by the owner while it paints: hides the bar when the visible length covers the
    // content, else sizes and places the thumb and moves the bar to the rectangle (owner's
    // client coordinates, right and bottom outside) and shows it.
    void SetContent(int contentLength, int contentOffset, int left, int top, int right, int bottom);
    // Moves by count line steps (direction 0 up or left, 1 down or right), reports, repaints.
    // Nothing is reported while the bar is hidden.
    void Scroll(int direction, int count);

    // What timer 1001 does on each tick: repeats the press while the button is held.
    void OnRepeatTimer();
    // The repeat period; it runs from a press to its release.
    QTimer& RepeatTimer() { return m_repeat; }
    // The repeat timer stays still from now on: whoever calls this steps OnRepeatTimer itself.
    void TickByHand() {
        m_byHand = true;
        m_repeat.stop();
    }

    int Orientation() const { return m_orientation; }
    int LineStep() const { return m_lineStep; }
    int PartState() const { return m_state; }
    const CScrollModel& Model() const { return m_model; }
    bool HasImage() const { return m_image != nullptr; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int Along(QPoint p) const { return m_orientation == VERTICAL ? p.y() : p.x(); }
    void LoadImage(const std::string& imagePath);
    void OnButtonDown(QPoint p);
    void SetState(int state);
    void Report(int offset);
    void DrawCell(QPainter& painter, int column, int row, int x, int y) const;
    void DrawThumb(QPainter& painter, int row) const;

    QWidget* m_owner;
    bool m_tracking = false;
    int m_orientation = VERTICAL;
    int m_lineStep = 0;
    std::unique_ptr<QImage> m_image;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_state = 0;
    QPoint m_lastMouse;  // the previous point of a thumb drag
    QPoint m_cursor;     // where the mouse was last seen, for the repeat
    bool m_held = false;
    bool m_byHand = false;
    CScrollModel m_model;
    QTimer m_repeat;
};
