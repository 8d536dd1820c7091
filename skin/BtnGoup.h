// CBtnGoup: the button group of every skinned window (see IBtnGroup). Buttons are kept and
// walked in ascending id order; the group owns their images. A strip's size comes from its
// file's header when the button is added; the pixels of each of its frames are decoded when the
// group first draws the button in that state, and all are let go when the parent window is
// hidden, so that a window never shown holds none and a button never hovered holds only its
// normal frame. User-interface thread.
#pragma once

#include <QFont>
#include <QImage>
#include <map>
#include <memory>

#include "skin/DeferredImage.h"
#include "skin/IBtnGroup.h"

class QObject;

class CBtnGoup : public IBtnGroup {
  public:
    CBtnGoup();
    ~CBtnGoup() override;
    CBtnGoup(const CBtnGoup&) = delete;
    CBtnGoup& operator=(const CBtnGoup&) = delete;

    void Init(QWidget* parent, IBtnGroupCallback* callback, COLORREF numberColour,
              bool showZeroBadge) override;
    void AddButton(int id, const std::string& strip, int x, int y, bool visible,
                   int state) override;
    void SetButtonImage(int id, const std::string& strip) override;
    void AddBadgeButton(int id, const std::string& strip, const std::string& badge, int x, int y,
                        int badgeDx, int badgeDy, bool visible, int state, int number) override;
    void SetButtonImages(int id, const std::string& strip, const std::string& badge) override;
    bool OnMouseMove(int x, int y) override;
    bool OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void Draw(QPainter& painter) override;
    void OnMouseLeave() override;
    void ShowButtonAt(int id, bool visible, int x, int y) override;
    void MoveButton(int id, int x, int y) override;
    void ShowButton(int id, bool visible) override;
    void SetButtonState(int id, int state) override;
    void SetButtonNumber(int id, int number) override;
    bool IsButtonVisible(int id) override;
    Rect GetButtonRect(int id) override;
    int GetButtonState(int id) override;
    int GetButtonNumber(int id) override;
    QSize GetButtonSize(int id) override;
    int HitTest(int x, int y) override;

    // Lets go of every decoded strip and badge; the next draw decodes them again.
    void DropPictures();
    // How many strips (with a frame decoded) and badges are decoded now, and how many frames of
    // the strips (tests).
    int DecodedPictures() const;
    int DecodedFrames() const;

  private:
    static constexpr int kFrames = 4;
    struct BtnItem {
        CDeferredStrip strip{kFrames};  // normal, hover, pressed, disabled
        CDeferredImage badge;           // may hold none
        bool visible = false;
        Rect rect;
        int badgeDx = 0;
        int badgeDy = 0;
        int state = BTN_NORMAL;
        int number = 0;
        // A button without a strip is neither drawn nor reached by the mouse.
        bool Live() const { return visible && static_cast<bool>(strip); }
    };

    BtnItem* Find(int id);
    void Invalidate(const Rect& rect);
    void SetState(BtnItem& item, int state);
    void Place(BtnItem& item, int x, int y);

    QWidget* m_parent = nullptr;
    std::unique_ptr<QObject> m_hideWatch;  // on the parent
    IBtnGroupCallback* m_callback = nullptr;
    std::map<int, BtnItem> m_buttons;
    QFont m_numberFont;
    COLORREF m_numberColour = 0;
    bool m_showZeroBadge = false;
};
