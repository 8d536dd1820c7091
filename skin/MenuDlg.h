// CMenuDlg: the skinned pop-up menu (the player context menu): one row per command, each an
// icon and a text, about two context values (the player the menu is about). The user fills it
// with SetItems, sizes and places it and shows it; a click on a row posts WM_LOBBY_PLAYERMENU
// to the owner and hides the menu, and so does nothing but hide when the menu loses the focus.
// The menu decides nothing about the commands. User-interface thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"
#include "util/Rect.h"

class QFont;

// One row a user asks for.
struct MenuItem {
    const QImage* icon = nullptr;  // not owned; null: the menu's default icon
    std::string text;
    int id = 0;  // the command id posted back
};

// What WM_LOBBY_PLAYERMENU carries, by value: lParam points to the receiver's own copy.
struct PlayerMenuChoice {
    int context1 = 0;
    int context2 = 0;
    int id = 0;
    // The context pair as one 64-bit value (context1 the low half), as users pass user ids.
    std::int64_t Context64() const {
        return static_cast<std::int64_t>(
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(context1)) |
            static_cast<std::uint64_t>(context2) << 32);
    }
};

class CMenuDlg : public CSkinWindow<QDialog> {
  public:
    struct MenuRow {
        int index = 0;
        const QImage* icon = nullptr;  // null: the default icon at paint time
        std::string text;
        int id = 0;
        Rect rect;  // client coordinates
        int hovered = 0;
    };

    // owner receives the choices as posts, so it must also be a QObject; without one (or with
    // null) a click only hides the menu.
    explicit CMenuDlg(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CMenuDlg() override = default;

    // The skin: the folder of the default icon "round.png", the fill, border, hover and text
    // colours and the font (from the font cache, or null for the window's own).
    void SetListDlgSkin(const std::string& folder, COLORREF fill, COLORREF border, COLORREF hover,
                        COLORREF text, const QFont* font);
    // A skin switch: new folder and colours (the font stays); the default icon is reloaded only
    // when one was loaded before.
    void SetSkin(const std::string& folder, COLORREF fill, COLORREF border, COLORREF hover,
                 COLORREF text);
    // Replaces every row (all unhovered) and returns the size the menu must get:
    // (W + 65, 20 n + 5) for n rows whose widest text is W pixels wide.
    QSize SetItems(int context1, int context2, const std::vector<MenuItem>& items);

    const std::vector<MenuRow>& Rows() const { return m_rows; }
    const QImage* DefaultIcon() const { return m_defaultIcon.get(); }

    // The default icon's folder alone (SetListDlgSkin and SetSkin pass theirs).
    void BuildControls(const std::string& folder) override;
    void ReloadSkin(const std::string& folder) override;
    void OnBtnClick(int /*id*/) override {}  // no buttons

  protected:
    // A row was clicked: posts WM_LOBBY_PLAYERMENU with its id and the context pair.
    virtual void OnRowChosen(const MenuRow& row);

    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnPaintContent(QPainter& painter) override;
    bool event(QEvent* event) override;

    Platform::IMsgReceiver* m_owner;
    int m_context1 = 0;
    int m_context2 = 0;

  private:
    std::unique_ptr<QImage> m_defaultIcon;
    COLORREF m_fill = 0;
    COLORREF m_border = 0;
    COLORREF m_hover = 0;
    COLORREF m_text = 0;
    const QFont* m_font = nullptr;
    std::vector<MenuRow> m_rows;
};
