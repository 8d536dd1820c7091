// CPngDlg: a top-level window whose whole look is one PNG with per-pixel transparency
// ("pngbkg.png" of its skin folder), such as a frame or shadow that a dialog keeps around
// itself. The window is the picture's size, taken at Init; fully transparent pixels are cut out
// of it (they neither show nor take the mouse), so the shape holds with or without a
// compositor. Without a picture the window stays hidden at 0 x 0. The picture is decoded for
// the shape and for each paint and let go after it: a shown window's look is its off-screen
// picture. User-interface thread only.
#pragma once

#include <QImage>
#include <QRegion>
#include <string>

#include "skin/SkinWindow.h"

// The pixels of image whose alpha is not 0, within a w x h window.
QRegion AlphaRegion(const QImage& image, int w, int h);

class CPngDlg : public CSkinWindow<QDialog> {
  public:
    // parent is the dialog that uses the window.
    explicit CPngDlg(QWidget* parent = nullptr);
    ~CPngDlg() override = default;

    // Loads "<folder>pngbkg.png", takes its size and puts it on the window at (0, 0).
    void Init(const std::string& folder) { BuildControls(folder); }
    // A skin switch: the new folder's picture, when one was loaded before; the size stays.
    void SetSkin(const std::string& folder) { ReloadSkin(folder); }

    bool HasPicture() const { return static_cast<bool>(m_background); }

    // Refuses to show without a picture.
    void setVisible(bool visible) override;

    void BuildControls(const std::string& folder) override;
    void ReloadSkin(const std::string& folder) override;
    void OnBtnClick(int /*id*/) override {}  // no buttons

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PutPicture();
    void SetShape();  // the mask, from the picture

    QSize m_shapeSize;  // what the mask was cut to
};
