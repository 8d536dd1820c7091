/*
 * Keeps a room's tables and seats, works out where each one is drawn and tells what a click on a
 * chair means. Init comes first, then the unit size, offsets and picture sizes, and then Layout,
 * which writes the rectangles that HitTest reads. A later change to those inputs moves nothing
 * until Layout runs again. Players are found by user id among the occupied seats, and SeatPlayer
 * frees the old seat before filling the new one, so a user holds one seat at most.
 */
#include "room/RoomField.h"

#include <algorithm>

#include "base/LogThread.h"
#include "util/CodePage.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

bool Contains(const Rect& r, int x, int y) {
    // Right and bottom lie outside: a rectangle from 10 to 20 takes 10 to 19, so two chairs that
    // touch do not share a point.
    return !r.IsEmpty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

Rect Sized(int left, int top, int width, int height) {
    return Rect{left, top, left + width, top + height};
}

}  // namespace

// A skipped pair leaves no gap: "1,2'3'4,5" gives (1,2) and (4,5). The list is then shorter than
// the seat count, and LayoutTable refuses it as a whole instead of giving chairs the wrong
// offsets.
std::vector<QPoint> ParseOffsetList(const std::string& text) {
    std::vector<std::string> pairs;
    SplitString(text, '\'', pairs);
    std::vector<QPoint> points;
    const auto offset = [](const std::string& field) {
        return std::clamp(AtoiText(field), -CRoomField::kMaxOffset, CRoomField::kMaxOffset);
    };
    for (const std::string& pair : pairs) {
        std::vector<std::string> xy;
        if (SplitString(pair, ',', xy) != 2) continue;
        points.emplace_back(offset(xy[0]), offset(xy[1]));
    }
    return points;
}

std::vector<int> ParseNumberList(const std::string& text) {
    std::vector<std::string> fields;
    SplitString(text, '\'', fields);
    std::vector<int> numbers;
    numbers.reserve(fields.size());
    for (const std::string& field : fields) numbers.push_back(AtoiText(field));
    return numbers;
}

// Load the room's config after this call, not before, because the chair and mark offsets are
// emptied here. The unit size, the picture sizes and the user's own id stay.
void CRoomField::Init(int tableCount, int mode, int roomId, int seatsPerTable) {
    m_roomId = roomId;
    m_mode = mode;
    tableCount = std::clamp(tableCount, 0, kMaxTables);
    if (seatsPerTable > RoomTable::kMaxSeats) {
        // The table record has ten chairs; the room stays usable with the first ten.
        LogFormat(LOG_ERROR, "CRoomWnd2D::Init room %d: %d seats a table, only %d are shown",
                  roomId, seatsPerTable, RoomTable::kMaxSeats);
        seatsPerTable = RoomTable::kMaxSeats;
    }
    m_seatsPerTable = std::max(seatsPerTable, 0);
    // Cleared before the resize, so that no table keeps players or a lock from the previous room.
    m_tables.clear();
    m_chairs.clear();
    m_marks.clear();
    m_tablesLoaded = false;
    m_tables.resize(static_cast<size_t>(tableCount));
    for (int i = 0; i < tableCount; ++i) {
        RoomTable& table = m_tables[static_cast<size_t>(i)];
        table.index = i;
        table.seatCount = m_seatsPerTable;
        for (int k = 0; k < m_seatsPerTable; ++k) {
            table.seats[static_cast<size_t>(k)].tableIndex = i;
            table.seats[static_cast<size_t>(k)].seatIndex = k;
        }
    }
}

void CRoomField::LoadTableConfig(const std::string& configFile) {
    const QSize unit = IniReadSize("config", "unitsize", configFile);
    SetUnitSize(unit.width(), unit.height());
    SetOffsets(ParseOffsetList(IniReadString("config", "chair", configFile)),
               ParseOffsetList(IniReadString("config", "status", configFile)),
               ParseNumberList(IniReadString("config", "nicknamepose", configFile)));
}

void CRoomField::SetUnitSize(int width, int height) {
    // One side too large drops both: 600,100 becomes 0,0.
    if (width > kMaxUnit || height > kMaxUnit) {
        LogFormat(LOG_ERROR, "CRoomWnd2D::LoadTableSkin unitsize %d,%d refused", width, height);
        width = 0;
        height = 0;
    }
    m_unitWidth = std::max(width, 0);
    m_unitHeight = std::max(height, 0);
}

void CRoomField::SetOffsets(std::vector<QPoint> chairs, std::vector<QPoint> marks,
                            std::vector<int> namePositions) {
    m_chairs = std::move(chairs);
    m_marks = std::move(marks);
    m_namePositions = std::move(namePositions);
}

void CRoomField::SetPictureSizes(int frameWidth, int frameHeight, int chairWidth, int chairHeight,
                                 int markWidth, int markHeight) {
    m_frameWidth = frameWidth;
    m_frameHeight = frameHeight;
    m_chairWidth = chairWidth;
    m_chairHeight = chairHeight;
    m_markWidth = markWidth;
    m_markHeight = markHeight;
}

void CRoomField::Layout(int clientWidth, int clientHeight) {
    // The first test also guards the division. On this return the cell size and the rectangles
    // keep their old values; the field size of 0 makes HitTest ignore them through IsEmpty.
    if (m_unitWidth <= 0 || clientWidth / m_unitWidth == 0) {
        m_fieldWidth = 0;
        m_fieldHeight = 0;
        return;
    }
    const int columns = clientWidth / m_unitWidth;
    int width = 0;
    int height = 0;
    // In another mode both sizes stay 0 here, and the field becomes just the client area.
    if (m_mode == kRoomTypeTable) {
        width = clientWidth;
        // Rounded up: 10 tables in 4 columns need (10 + 3) / 4 = 3 rows.
        const int rows = (TableCount() + columns - 1) / columns;
        height = rows * m_unitHeight;
    }
    m_fieldHeight = std::max(height, clientHeight);
    m_fieldWidth = std::max(width, clientWidth);
    // The columns share the spare width: a client of 1000 with a unit of 300 has 3 columns of 333,
    // and one pixel is left over.
    m_cellWidth = clientWidth / columns;
    m_cellHeight = m_unitHeight;
    if (m_cellWidth <= 0) return;
    // Gives the same number of columns again, because a cell is at least as wide as the unit: 1000
    // / 333 = 3.
    const int layoutColumns = m_fieldWidth / m_cellWidth;
    for (RoomTable& table : m_tables) LayoutTable(table, layoutColumns);
}

void CRoomField::LayoutTable(RoomTable& table, int columns) {
    const int i = table.index;
    // Filled row by row: with 3 columns, table 7 stands in column 1, row 2, both counted from 0.
    table.cellRect =
        Sized(m_cellWidth * (i % columns), m_cellHeight * (i / columns), m_cellWidth, m_cellHeight);
    // The table picture is centred on this point, and the chair and mark offsets count from it. It
    // lies 10 pixels above the middle of the cell.
    const int cx = table.cellRect.left + m_cellWidth / 2;
    const int cy = table.cellRect.top + m_cellHeight / 2 - 10;
    table.tableRect =
        Sized(cx - m_frameWidth / 2, cy - m_frameHeight / 2, m_frameWidth, m_frameHeight);
    const size_t seats = static_cast<size_t>(table.seatCount);
    // Each list needs exactly one entry per seat. Otherwise the chairs keep the rectangles they
    // had, while the table itself is still placed.
    if (seats == 0 || seats != m_chairs.size() || seats != m_marks.size()) return;
    for (size_t j = 0; j < seats; ++j) {
        RoomSeat& seat = table.seats[j];
        seat.chairRect =
            Sized(cx + m_chairs[j].x(), cy + m_chairs[j].y(), m_chairWidth, m_chairHeight);
        seat.statusRect =
            Sized(cx + m_marks[j].x(), cy + m_marks[j].y(), m_markWidth, m_markHeight);
    }
}

int CRoomField::VisibleWidth(int clientWidth, int clientHeight) const {
    // The strip is 14 wide; a field exactly as high as the client keeps the full width.
    return m_fieldHeight > clientHeight ? clientWidth - 14 : clientWidth;
}

// With a field 900 high and a client of 600, position 400 comes back as 300.
int CRoomField::ClampScroll(int position, int clientHeight) const {
    // A field lower than the client would give a negative position.
    return std::max(0, std::min(position, m_fieldHeight - clientHeight));
}

std::optional<SeatHit> CRoomField::HitTest(int x, int y) const {
    if (!m_tablesLoaded || m_mode != kRoomTypeTable || IsEmpty()) return std::nullopt;
    for (const RoomTable& table : m_tables) {
        for (int k = 0; k < table.seatCount; ++k) {
            if (Contains(table.seats[static_cast<size_t>(k)].chairRect, x, y)) {
                return SeatHit{table.index, k};
            }
        }
    }
    return std::nullopt;
}

SeatAction CRoomField::ClickAction(const SeatHit& hit) const {
    const RoomSeat* seat = Seat(hit.table, hit.seat);
    const bool locked = IsTableLocked(hit.table);
    // Occupied is tested before the id: a free seat's id is 0, and so is m_selfId until it is set,
    // so the ids alone could match.
    if (seat != nullptr && seat->occupied) {
        if (seat->userId == m_selfId) return kSeatOwn;
        return locked ? kSeatWatchLocked : kSeatWatch;
    }
    int myTable = -1;
    int mySeat = -1;
    const bool sits = FindUserSeat(m_selfId, &myTable, &mySeat);
    // A user who already sits at the locked table may change chairs there with a plain sit.
    if (locked && (!sits || myTable != hit.table)) return kSeatSitLocked;
    return kSeatSit;
}

const RoomTable* CRoomField::Table(int table) const {
    if (table < 0 || table >= TableCount()) return nullptr;
    return &m_tables[static_cast<size_t>(table)];
}

const RoomSeat* CRoomField::Seat(int table, int seat) const {
    const RoomTable* t = Table(table);
    // Checked against the table's own seat count, not the array's ten, so unused slots stay out of
    // reach.
    if (t == nullptr || seat < 0 || seat >= t->seatCount) return nullptr;
    return &t->seats[static_cast<size_t>(seat)];
}

RoomSeat* CRoomField::MutableSeat(int table, int seat) {
    // The cast is valid because this method is not const and the tables belong to this object; it
    // keeps the range checks in one place.
    return const_cast<RoomSeat*>(Seat(table, seat));
}

// True means that the table exists: the new value is not compared with the old one, here or in the
// setters below.
bool CRoomField::SetTableName(int table, const std::string& name) {
    if (Table(table) == nullptr) return false;
    m_tables[static_cast<size_t>(table)].name = name;
    return true;
}

bool CRoomField::SetTableStake(int table, const std::string& label) {
    if (Table(table) == nullptr) return false;
    m_tables[static_cast<size_t>(table)].stake = label;
    return true;
}

bool CRoomField::SetTableLocked(int table, bool locked) {
    if (Table(table) == nullptr) return false;
    m_tables[static_cast<size_t>(table)].locked = locked;
    return true;
}

bool CRoomField::SetTableStatus(int table, int status) {
    if (Table(table) == nullptr) return false;
    m_tables[static_cast<size_t>(table)].status = status;
    return true;
}

// The status comes first here, before table and seat. All three are int, so a call with them
// swapped still compiles.
bool CRoomField::SetSeatStatus(int status, int table, int seat) {
    RoomSeat* s = MutableSeat(table, seat);
    if (s == nullptr) return false;
    s->status = status;
    return true;
}

bool CRoomField::IsTableLocked(int table) const {
    const RoomTable* t = Table(table);
    return t != nullptr && t->locked;
}

bool CRoomField::SeatPlayer(int64_t userId, const std::string& nickname, int head, bool vip,
                            int status, int table, int seat, int* oldTable) {
    if (oldTable != nullptr) *oldTable = -1;
    // The target is checked before anything is cleared, so a bad index leaves the player in his
    // old seat.
    if (Seat(table, seat) == nullptr) return false;
    int fromTable = -1;
    int fromSeat = -1;
    if (FindUserSeat(userId, &fromTable, &fromSeat)) {
        ClearSeat(fromTable, fromSeat);
        // A move within one table reports -1, as the old seat's table is then the new one too.
        if (oldTable != nullptr && fromTable != table) *oldTable = fromTable;
    }
    // A player still recorded in this seat is overwritten. The rectangles stay, since they belong
    // to the chair.
    RoomSeat& s = *MutableSeat(table, seat);
    s.tableIndex = table;
    s.seatIndex = seat;
    s.occupied = true;
    s.userId = userId;
    // The limit counts GBK bytes, two for a Chinese character, so 12 of them, 24 bytes, are over
    // it. Hence the cut is made in that encoding and the result turned back.
    s.nickname = AnsiToUtf8(CutGbkBytes(Utf8ToAnsi(nickname), kNicknameBytes));
    s.head = head;
    s.vip = vip;
    s.status = status;
    return true;
}

int CRoomField::RemovePlayer(int64_t userId) {
    int table = -1;
    int seat = -1;
    if (!FindUserSeat(userId, &table, &seat)) return -1;
    ClearSeat(table, seat);
    return table;
}

// The outputs are written only on a match, so test the result before using them. The scan is
// linear, over at most 100 tables of 10 seats.
bool CRoomField::FindUserSeat(int64_t userId, int* table, int* seat) const {
    for (const RoomTable& t : m_tables) {
        for (int k = 0; k < t.seatCount; ++k) {
            const RoomSeat& s = t.seats[static_cast<size_t>(k)];
            if (s.occupied && s.userId == userId) {
                *table = t.index;
                *seat = k;
                return true;
            }
        }
    }
    return false;
}

bool CRoomField::ClearSeat(int table, int seat) {
    RoomSeat* s = MutableSeat(table, seat);
    if (s == nullptr) return false;
    // Reset field by field, so that the seat keeps its indices and rectangles and needs no new
    // Layout.
    s->occupied = false;
    s->userId = 0;
    s->nickname.clear();
    s->head = 0;
    s->vip = false;
    s->status = 0;
    RoomTable& t = m_tables[static_cast<size_t>(table)];
    const auto first = t.seats.begin();
    // Looks only at the first seatCount entries, the chairs in use. The table's status is not
    // touched here; SetTableStatus sets it.
    if (std::none_of(first, first + t.seatCount, [](const RoomSeat& x) { return x.occupied; })) {
        t.locked = false;
    }
    return true;
}

bool CRoomField::UserSitsAt(int table) const {
    int myTable = -1;
    int mySeat = -1;
    return FindUserSeat(m_selfId, &myTable, &mySeat) && myTable == table;
}

// A seat without an entry in the list gets its name below. For a chair with top 100 and bottom 140
// the name spans 85 to 109 above, or 142 to 166 below.
Rect CRoomField::NameRect(int seat, const Rect& chair) const {
    const bool above = seat >= 0 && static_cast<size_t>(seat) < m_namePositions.size() &&
                       m_namePositions[static_cast<size_t>(seat)] != 0;
    if (above) return Rect{chair.left - 10, chair.top - 15, chair.right + 10, chair.top + 9};
    return Rect{chair.left - 10, chair.bottom + 2, chair.right + 10, chair.bottom + 26};
}
