// CChooseHeadDlg: the small avatar chooser, a close button over a grid of the four head
// pictures (CHeadWnd). A click on a head is sent on to the owner as WM_HEADSELECT (wParam points
// to the HeadItem, valid during the call), after which the chooser hides. Its owner (the sign-up
// window, the player base-data page) creates it once, hidden, places it and toggles it with a
// button of its own. A press anywhere off the close button drags it. User-interface thread only.
#pragma once

#include <string>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"

class CHeadWnd;

class CChooseHeadDlg : public CSkinWindow<QDialog>, public Platform::IMsgReceiver {
  public:
    static constexpr int kCloseBtn = 1001;
    static constexpr int kHeadGridId = 1015;
    static constexpr int kHeadCount = 4;
    static constexpr int kWidth = 244;
    static constexpr int kHeight = 265;

    explicit CChooseHeadDlg(QWidget* parent = nullptr);
    ~CChooseHeadDlg() override;

    // The receiver of WM_HEADSELECT; set before BuildControls.
    void SetOwner(Platform::IMsgReceiver* owner) { m_owner = owner; }
    // Once, with the common skin folder and the owner's [choosehead] colours: the close button,
    // the grid of heads 0-3 at (5,30), 234 x 230, the window at (0,0), 244 x 265.
    void BuildControls(const std::string& skinFolder, COLORREF background, COLORREF border);
    // A skin switch: the button's image, the grid's cell frames and bar, the colours.
    void ReloadSkin(const std::string& skinFolder, COLORREF background, COLORREF border);
    // With the colours kept.
    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;

    // The grid, for the owner to mark its current head; null before BuildControls.
    CHeadWnd* HeadWnd() const { return m_headWnd; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    COLORREF BackgroundColour() const { return m_backgroundColour; }
    COLORREF BorderColour() const { return m_borderColour; }

    // The grid's cell background with the window's own.
    void DropPictures() override;

    void OnBtnClick(int id) override;
    // WM_HEADSELECT from the grid: to the owner, then hide.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Platform::IMsgReceiver* m_owner = nullptr;
    CHeadWnd* m_headWnd = nullptr;  // a child
    COLORREF m_backgroundColour = 0;
    COLORREF m_borderColour = 0;
};
