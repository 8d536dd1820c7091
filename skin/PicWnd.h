// CPicWnd: a picture view that shows one PNG at natural size over a background colour,
// scrolled vertically by a CScrollWnd in the 14-pixel strip at its right edge (line step 50).
// The pictures are "<folder><index>.png". User-interface thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/WindowMessage.h"
#include "util/Color.h"

class CScrollWnd;

class CPicWnd : public QWidget, public Platform::IMsgReceiver {
  public:
    static constexpr int kBarWidth = 14;
    static constexpr int kLineStep = 50;

    explicit CPicWnd(QWidget* parent = nullptr);
    ~CPicWnd() override;

    // Stores folder and colour; creates the bar from "..\common\scrollbar.png" in the folder.
    void Init(const std::string& folder, COLORREF background);
    // New folder, colour and bar image; repaints.
    void SetSkin(const std::string& folder, COLORREF background);
    // Drops the current picture and loads "<folder><index>.png"; without it only the
    // background shows.
    void LoadPicture(int index);

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    int Offset() const { return m_offset; }
    bool HasPicture() const { return m_picture != nullptr; }
    CScrollWnd* ScrollBar() const { return m_bar.get(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // The highest offset the view can show, 0 for a picture not taller than the view.
    int MaxOffset() const;

    std::string m_folder;
    COLORREF m_background = 0;
    std::unique_ptr<QImage> m_picture;
    std::unique_ptr<CScrollWnd> m_bar;
    int m_offset = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
};
