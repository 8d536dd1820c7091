// CCartoonListDlg: the pop-up list of interactive props (flowers, eggs, kisses, ...) a player
// throws at another player in a game. It is the pop-up menu (CMenuDlg: skin, layout, painting,
// hover, hiding on a click or the loss of focus) with a prop id on every row; a release on a
// row hides the list and posts the choice to the owner:
//   WM_GAMEUSEPROP, posted: wParam 0, lParam points to the receiver's own PropUseChoice.
// User-interface thread only.
#pragma once

#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

#include "skin/MenuDlg.h"

// One row asked for: a prop, its icon and its text (the prop's name and count).
struct CartoonItem {
    int propId = 0;
    const QImage* icon = nullptr;  // not owned; null: the list's default icon
    std::string text;
};

// What WM_GAMEUSEPROP carries, by value: the target player and the chosen prop.
struct PropUseChoice {
    std::int64_t targetId = 0;  // context2 high, context1 low
    int propId = 0;
};

class CCartoonListDlg : public CMenuDlg {
  public:
    // owner receives the choices as posts (a QObject too); parent is the owning window.
    explicit CCartoonListDlg(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CCartoonListDlg() override = default;

    // Replaces every row; each row's id is its prop id. The target player's 64-bit id comes as
    // context1 (low half) and context2 (high half). Returns the size the list must get.
    QSize SetItems(int context1, int context2, const std::vector<CartoonItem>& items);

  protected:
    void OnRowChosen(const MenuRow& row) override;
};
