// CRoomField: the tables and seats of a table room as the table field shows them, without a
// window: the records, the field size and grid layout, the hit test, the action of a click, and
// the seat changes that the game server's messages make. CRoomWnd2D draws it; tests drive it
// directly. Every table and seat index from outside is checked against the table count and the
// table's seat count; an index out of range changes nothing. User-interface thread only.
#pragma once

#include <QPoint>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/Rect.h"

// One chair.
struct RoomSeat {
    int32_t tableIndex = -1;
    int32_t seatIndex = -1;
    bool occupied = false;
    int64_t userId = 0;    // user number in the low half, area id in the high half
    std::string nickname;  // at most 23 GBK bytes
    int32_t head = 0;      // the player's head picture number
    bool vip = false;
    int32_t status = 0;  // 3 draws the ready mark, 6 the head greyed
    Rect chairRect;      // field coordinates
    Rect statusRect;
};

// One table.
struct RoomTable {
    static constexpr int kMaxSeats = 10;

    int32_t index = 0;
    bool locked = false;  // the table has a password
    std::string name;
    int32_t status = 0;  // the frame of the table picture: 0 empty, 1 with players, 2 playing
    std::string stake;
    Rect cellRect;
    Rect tableRect;
    int32_t seatCount = 0;
    std::array<RoomSeat, kMaxSeats> seats;
};

// What a click on a chair asks for (WM_ROOMSEATCLICK's wParam).
enum SeatAction : int {
    kSeatWatch = 1,        // a taken chair
    kSeatSit = 2,          // a free chair
    kSeatOwn = 3,          // the user's own chair
    kSeatWatchLocked = 4,  // a taken chair at a locked table
    kSeatSitLocked = 6,    // a free chair at a locked table where the user does not sit
};

// The {table, seat} of a click.
struct SeatHit {
    int32_t table = 0;
    int32_t seat = 0;
    friend bool operator==(const SeatHit&, const SeatHit&) = default;
};

class CRoomField {
  public:
    static constexpr int kMaxTables = 100;
    static constexpr int kRoomTypeTable = 2;  // the only mode that draws tables
    static constexpr int kNicknameBytes = 23;
    // The game's room folder comes from outside: a unit larger than this gives a field of
    // size 0, and offsets are kept within +-kMaxOffset, so that no size overflows.
    static constexpr int kMaxUnit = 512;
    static constexpr int kMaxOffset = 1024;

    // A new room: tables clamped to 100, seats to 10 (logged); offsets emptied; not loaded.
    void Init(int tableCount, int mode, int roomId, int seatsPerTable);

    // The game's room config.ini [config]: "unitsize", "chair", "status", "nicknamepose".
    void LoadTableConfig(const std::string& configFile);
    // A size beyond kMaxUnit is refused (logged): no table is drawn.
    void SetUnitSize(int width, int height);
    void SetOffsets(std::vector<QPoint> chairs, std::vector<QPoint> marks,
                    std::vector<int> namePositions);
    // The table picture's frame size (0 without one), the chair's and the ready mark's.
    void SetPictureSizes(int frameWidth, int frameHeight, int chairWidth, int chairHeight,
                         int markWidth, int markHeight);

    // The field size for a client area of w x h, then the layout of every table. (0, 0)
    // without a unit size or when the unit is wider than the client.
    void Layout(int clientWidth, int clientHeight);
    int FieldWidth() const { return m_fieldWidth; }
    int FieldHeight() const { return m_fieldHeight; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    bool IsEmpty() const { return m_fieldWidth <= 0 || m_fieldHeight <= 0; }
    // The client width less the scroll bar's strip when the field is higher than the client.
    int VisibleWidth(int clientWidth, int clientHeight) const;
    // The scroll position kept within 0 and field height - client height.
    int ClampScroll(int position, int clientHeight) const;

    // The chair under a point in field coordinates: the first table, then its first seat.
    // Nothing until the table list arrived and outside mode 2.
    std::optional<SeatHit> HitTest(int x, int y) const;
    // What a click on that chair asks for.
    SeatAction ClickAction(const SeatHit& hit) const;

    // Each returns true when it changed something (the table needs a redraw).
    bool SetTableName(int table, const std::string& name);
    bool SetTableStake(int table, const std::string& label);
    bool SetTableLocked(int table, bool locked);
    bool SetTableStatus(int table, int status);
    bool SetSeatStatus(int status, int table, int seat);
    bool IsTableLocked(int table) const;
    // Seats the player, clearing the seat he held before. The table to redraw for the old seat
    // (when another table) goes to *oldTable, else -1.
    bool SeatPlayer(int64_t userId, const std::string& nickname, int head, bool vip, int status,
                    int table, int seat, int* oldTable = nullptr);
    // Clears the seat the player holds; the table, or -1 when he held none.
    int RemovePlayer(int64_t userId);
    bool FindUserSeat(int64_t userId, int* table, int* seat) const;
    // Frees the seat; the last player gone unlocks the table.
    bool ClearSeat(int table, int seat);

    bool UserSitsAt(int table) const;
    // The name's rectangle of a seat: above the chair when its name position is not 0.
    Rect NameRect(int seat, const Rect& chair) const;

    void SetSelfId(int64_t id) { m_selfId = id; }
    int64_t SelfId() const { return m_selfId; }
    void SetTablesLoaded(bool loaded) { m_tablesLoaded = loaded; }
    bool TablesLoaded() const { return m_tablesLoaded; }
    int Mode() const { return m_mode; }
    int RoomId() const { return m_roomId; }
    void SetRoomId(int roomId) { m_roomId = roomId; }
    int TableCount() const { return static_cast<int>(m_tables.size()); }
    int SeatsPerTable() const { return m_seatsPerTable; }
    const std::vector<RoomTable>& Tables() const { return m_tables; }
    const RoomTable* Table(int table) const;
    const RoomSeat* Seat(int table, int seat) const;
    int UnitWidth() const { return m_unitWidth; }
    int UnitHeight() const { return m_unitHeight; }
    const std::vector<QPoint>& ChairOffsets() const { return m_chairs; }
    const std::vector<QPoint>& MarkOffsets() const { return m_marks; }
    const std::vector<int>& NamePositions() const { return m_namePositions; }

  private:
    RoomSeat* MutableSeat(int table, int seat);
    void LayoutTable(RoomTable& table, int columns);

    std::vector<RoomTable> m_tables;
    int m_seatsPerTable = 0;
    int m_roomId = 0;
    int m_mode = 0;
    int64_t m_selfId = 0;
    bool m_tablesLoaded = false;
    int m_unitWidth = 0;
    int m_unitHeight = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_fieldWidth = 0;
    int m_fieldHeight = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_chairWidth = 0;
    int m_chairHeight = 0;
    int m_markWidth = 0;
    int m_markHeight = 0;
    std::vector<QPoint> m_chairs;
    std::vector<QPoint> m_marks;
    std::vector<int> m_namePositions;
};

// "x,y'x,y'...": the pairs in order; a pair with other than two fields is skipped.
std::vector<QPoint> ParseOffsetList(const std::string& text);
// "n'n'...": the numbers in order.
std::vector<int> ParseNumberList(const std::string& text);
