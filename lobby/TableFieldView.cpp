/*
 * Lets the room state drive a table field through an interface, holding only a reference to the
 * window. Counts are read from the window's inner Field(); changes and drawing go to the window
 * itself.
 */
#include "lobby/TableFieldView.h"

#include "room/RoomWnd2D.h"

int CTableFieldView::TableCount() const { return m_field.Field().TableCount(); }

int CTableFieldView::SeatCount(int table) const {
    // The index goes straight into Tables(), so it is checked first: with 20 tables, -1 and 20
    // give 0, and 19 is the last one looked up.
    if (table < 0 || table >= TableCount()) return 0;
    return m_field.Field().Tables()[static_cast<size_t>(table)].seatCount;
}

void CTableFieldView::SeatPlayer(int64_t userId, const std::string& nickname, int head, bool vip,
                                 int status, bool redraw, int table, int seat) {
    m_field.SeatPlayer(userId, nickname, head, vip, status, redraw, table, seat);
}

void CTableFieldView::RemovePlayer(int64_t userId) { m_field.RemovePlayer(userId); }

void CTableFieldView::SetTableLocked(int table, bool locked, bool redraw) {
    m_field.SetTableLocked(table, locked, redraw);
}

bool CTableFieldView::IsTableLocked(int table) const { return m_field.IsTableLocked(table); }

void CTableFieldView::SetTableName(int table, const std::string& name, bool redraw) {
    m_field.SetTableName(table, name, redraw);
}

void CTableFieldView::SetTableStake(int table, const std::string& label, bool redraw) {
    m_field.SetTableStake(table, label, redraw);
}

void CTableFieldView::SetTableStatus(int table, int status) {
    // This call takes no redraw flag; false is passed where the sibling setters hand on theirs.
    m_field.SetTableStatus(table, status, false);
}

void CTableFieldView::DrawTable(int table) { m_field.DrawTable(table); }

void CTableFieldView::RebuildField() { m_field.Rebuild(); }

void CTableFieldView::SetTablesLoaded() { m_field.SetTablesLoaded(true); }
