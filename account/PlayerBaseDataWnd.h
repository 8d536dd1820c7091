// CPlayerBaseDataWnd: the player data window's first page. It shows the player's account, user
// number, nickname, gender, head picture, member badge and three values, and lets him pick
// another head with the avatar chooser (CChooseHeadDlg) and submit it; nickname and gender are
// shown as text and go out unchanged with the new head. The main window fills it through the
// setters and puts nickname, head and gender back after a refused change (RevertEdits). A child
// page of CPlayerDataWnd, never dragged; the chooser is a pop-up of its own that hides with the
// page. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Color.h"
#include "util/Rect.h"

class CChooseHeadDlg;
class CPlayerDataWnd;
class IAccountOwner;

class CPlayerBaseDataWnd : public CSkinWindow<QWidget>, public Platform::IMsgReceiver {
  public:
    enum : int {
        kModifyBtn = 1008,  // show or hide the avatar chooser
        kOkBtn = 1009,      // submit
        kResetBtn = 1010,   // revert
    };
    static constexpr int kControlId = 1031;
    // The text items, in drawing order.
    enum Item : int {
        kAccountItem,
        kUserIdItem,
        kNicknameItem,
        kGenderItem,
        kGoldItem,
        kFirstValueItem,
        kIngotItem,
        kItemCount
    };
    static constexpr Rect kHeadRect{40, 55, 129, 144};
    static constexpr QPoint kBadgePlace{400, 142};

    explicit CPlayerBaseDataWnd(QWidget* parent = nullptr);
    ~CPlayerBaseDataWnd() override;

    void SetOwner(CPlayerDataWnd* owner) { m_owner = owner; }
    // The main window, handed on by the player data page; null: shows and sends nothing.
    void SetAccountOwner(IAccountOwner* owner) { m_account = owner; }
    // Once, with the player data skin folder: "basedata.png" (the page takes its size), the text
    // colour, the buttons, the items, the member badge "..\common\vipa.png" and the chooser with
    // the [choosehead] colours.
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: background (the size stays), colour, button images, chooser, badge.
    void ReloadSkin(const std::string& skinFolder) override;

    // Each stores its value and repaints its own place.
    void SetAccountText(const std::string& text);
    void SetNicknameText(const std::string& text);
    // The user number: the id's low 32 bits.
    void SetUserIdText(int64_t userId);
    void SetGender(char gender);
    // The main window's member level and flag.
    void UpdateVipInfo();
    void SetFirstValueText(int32_t value);
    void SetGoldText(int32_t value);
    void SetIngotText(int32_t value);
    // The head shown, also selected in the chooser's grid.
    void SetHeadIndex(int32_t head);

    // Nickname, head (the stored one modulo 4) and gender back to the main window's stored
    // base data; nothing without a main window.
    void RevertEdits();
    // The OK button: sends the shown head, gender and nickname when they differ from the stored
    // ones; nothing without a main window.
    void DoModify();

    void OnBtnClick(int id) override;
    // WM_HEADSELECT from the chooser: wParam points to the chosen HeadItem.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    const TipTextItem& ItemText(Item which) const { return m_items[which]; }
    int32_t HeadIndex() const { return m_head; }
    int32_t VipLevel() const { return m_vipLevel; }
    int32_t VipFlag() const { return m_vipFlag; }
    const Rect& BadgeRect() const { return m_badgeRect; }
    COLORREF TextColour() const { return m_textColour; }
    CChooseHeadDlg* Chooser() const { return m_chooser; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void SetItem(Item which, std::string text);
    void ReadColours(COLORREF& background, COLORREF& border);
    void ToggleChooser();
    void DrawBadge(QPainter& painter) const;

    CPlayerDataWnd* m_owner = nullptr;
    IAccountOwner* m_account = nullptr;
    COLORREF m_textColour = 0;
    std::array<TipTextItem, kItemCount> m_items;
    std::unique_ptr<QImage> m_vipImage;
    Rect m_badgeRect;
    int32_t m_vipLevel = 0;
    int32_t m_vipFlag = 0;
    int32_t m_head = 0;
    CChooseHeadDlg* m_chooser = nullptr;  // a pop-up child, freed with the page
};
