// CTableFieldView: the table field of a table room (CRoomWnd2D) as the room state reaches it.
// It only forwards; the field keeps its own rules (indexes out of range are ignored there too).
// User-interface thread only.
#pragma once

#include "room/RoomViews.h"

class CRoomWnd2D;

class CTableFieldView : public ITableField {
  public:
    // field outlives this object.
    explicit CTableFieldView(CRoomWnd2D& field) : m_field(field) {}

    int TableCount() const override;
    int SeatCount(int table) const override;
    void SeatPlayer(int64_t userId, const std::string& nickname, int head, bool vip, int status,
                    bool redraw, int table, int seat) override;
    void RemovePlayer(int64_t userId) override;
    void SetTableLocked(int table, bool locked, bool redraw) override;
    bool IsTableLocked(int table) const override;
    void SetTableName(int table, const std::string& name, bool redraw) override;
    void SetTableStake(int table, const std::string& label, bool redraw) override;
    void SetTableStatus(int table, int status) override;
    void DrawTable(int table) override;
    void RebuildField() override;
    void SetTablesLoaded() override;

  private:
    CRoomWnd2D& m_field;
};
