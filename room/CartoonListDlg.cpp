/*
 * Maps props onto the rows of the base menu and turns a chosen row back into a prop id and target
 * for the owner.
 */
#include "room/CartoonListDlg.h"

#include "skin/PopupOwner.h"

CCartoonListDlg::CCartoonListDlg(Platform::IMsgReceiver* owner, QWidget* parent)
    : CMenuDlg(owner, parent) {}

QSize CCartoonListDlg::SetItems(int context1, int context2, const std::vector<CartoonItem>& items) {
    std::vector<MenuItem> rows;
    rows.reserve(items.size());
    for (const CartoonItem& item : items)
        rows.push_back(MenuItem{item.icon, item.text, item.propId});
    return CMenuDlg::SetItems(context1, context2, rows);
}

void CCartoonListDlg::OnRowChosen(const MenuRow& row) {
    if (m_owner == nullptr) return;
    // Used only to join the two halves: context1 5 and context2 1 give 4294967301.
    const PlayerMenuChoice target{m_context1, m_context2, row.id};
    PostToOwner(m_owner, WM_GAMEUSEPROP, 0, PropUseChoice{target.Context64(), row.id});
}
