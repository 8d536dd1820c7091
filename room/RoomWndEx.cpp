/*
 * Lays out, paints and handles clicks on a paged grid of room boxes. LoadRooms copies each record
 * from the owner into a RoomBox and gives it a rectangle, and the pager inherited from CBoxPage
 * keeps the boxes and says which belong to the current page. The rectangles take their size from
 * the highlight picture, so BuildControls has to run before LoadRooms. Texts are composed afresh
 * at every paint, so changing a box and calling update() is enough to show new values. The page
 * enters no room itself: clicks go out as posted messages.
 */
#include "room/RoomWndEx.h"

#include <QPainter>

#include "platform/WindowMessage.h"
#include "room/RoomOwner.h"
#include "skin/PageDrawing.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

constexpr int kLeft = 42;
constexpr int kTop = 45;
constexpr int kStepX = 249;
constexpr int kStepY = 153;
constexpr int kTypeFrames = 3;

constexpr const char* kNameFont = "宋体,15,1";
constexpr const char* kLabelFont = "宋体,14,0";
constexpr const char* kValueFont = "宋体,13,0";
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// BuildControls creates the buttons from this table and ReloadSkin fetches their pictures again
// from it, so a button added here is covered by both; its id then arrives in OnBtnClick.
constexpr ButtonPlace kButtons[] = {
    {CRoomWndEx::kBack, "..\\common\\btn_back.png", 470, 10},
    {CRoomWndEx::kRule, "btn_rule.png", 390, 10},
    {CRoomWndEx::kPreviousPage, "btn_indexback.png", 20, 250},
    {CRoomWndEx::kNextPage, "btn_indexnext.png", 533, 250},
};

}  // namespace

CRoomWndEx::CRoomWndEx(IRoomOwner* owner, QObject* roomPage, QWidget* parent)
    : CBoxPage<RoomBox>(kPerPage, parent), m_owner(owner), m_roomPage(roomPage) {}

// Slots run left to right, then down. Slot 3 is column 1 of row 1, so its corner is at 42 + 249 =
// 291 and 45 + 153 = 198.
Rect CRoomWndEx::BoxRect(int slot, QSize box) {
    const int left = kLeft + kStepX * (slot % kColumns);
    const int top = kTop + kStepY * (slot / kColumns);
    return Rect{left, top, left + box.width(), top + box.height()};
}

RoomBox CRoomWndEx::MakeBox(const RoomInfo& room) {
    RoomBox box;
    box.itemId = room.itemid;
    box.roomId = room.roomid;
    box.roomName = room.roomname;
    box.roomType = room.roomtype;
    box.tally = room.tally;
    box.stake = room.ratio;
    // One field serves two meanings: BoxTexts prints it as the sign-up fee of a match and as the
    // entry limit of any other room.
    box.limit = room.needgold;
    box.seatsPerTable = room.playernum;
    box.playersNow = room.online;
    box.capacity = room.total;
    box.startCondition = room.expterm;
    box.award = room.expreward;
    return box;
}

std::vector<RoomBoxText> CRoomWndEx::BoxTexts(const RoomBox& box) {
    const int l = box.rect.left, t = box.rect.top;
    std::vector<RoomBoxText> texts;
    texts.push_back({box.roomName, Rect{l + 30, t + 30, l + 210, t + 45}, kNameFont, false});
    struct Line {
        const char* label;
        std::string value;
    };
    const bool match = box.roomType == ROOMTYPE_MATCH;
    std::string players;
    FormatString(players, "%d/%d", box.playersNow, box.capacity);
    const Line lines[3] = {
        match ? Line{"报名费用：", box.limit} : Line{"底注：", box.stake},
        match ? Line{"开赛条件：", box.startCondition} : Line{"限制：", box.limit},
        match ? Line{"比赛奖励：", box.award} : Line{"人数：", players},
    };
    const int labelTops[3] = {54, 78, 101};
    // The match labels are one character longer than the longest ordinary label, so their values
    // start 28 pixels further right to stay clear of them.
    const int valueX = l + (match ? 98 : 70);
    for (int i = 0; i < 3; ++i) {
        const int top = t + labelTops[i];
        texts.push_back({lines[i].label, Rect{l + 30, top, l + 95, top + 15}, kLabelFont, false});
        texts.push_back(
            {lines[i].value, Rect{valueX, top + 1, valueX + 145, top + 16}, kValueFont, true});
    }
    return texts;
}

void CRoomWndEx::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    LoadBackground(skinDir + "bkg_room.png");
    move(0, 0);
    LoadPictures(skinDir);
    m_btnGroup = MakeButtons(this, this, skinDir, kButtons);
    ReadColours(skinDir);
}

void CRoomWndEx::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    m_background.reset();
    m_background.Load(skinDir + "bkg_room.png");
    LoadPictures(skinDir);
    // The button group exists only after BuildControls; a reload keeps the buttons and changes
    // just their pictures.
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinDir, kButtons);
    ReadColours(skinDir);
    update();
}

void CRoomWndEx::LoadPictures(const std::string& skinDir) {
    m_boxImage.Load(skinDir + "room_box.png");
    m_typeImage.Load(skinDir + "type.png");
    m_enterImage.Load(skinDir + "btn_enterroom.png");
}

void CRoomWndEx::DropPictures() {
    CBoxPage<RoomBox>::DropPictures();
    m_boxImage.Drop();
    m_typeImage.Drop();
}

void CRoomWndEx::ReadColours(const std::string& skinDir) {
    const std::string config = skinDir + "config.ini";
    m_nameColour = IniReadColor("roomwnd", "namecolor", config);
    m_valueColour = IniReadColor("roomwnd", "valcolor", config);
    m_titleColour = IniReadColor("roomwnd", "titlenamecolor", config);
}

void CRoomWndEx::SetTitle(const std::string& title) {
    m_title = title;
    update(kTitleRect.ToQRect());
}

void CRoomWndEx::ClearRooms() { m_pager.Clear(); }

// Boxes are added to those already held, so call ClearRooms first when switching class, or the old
// rooms stay listed in front. The class id is also remembered for the rule button.
void CRoomWndEx::LoadRooms(int classId) {
    m_classId = classId;
    // Without an owner the key list is empty, so the loop below never reaches its m_owner call.
    const std::vector<int32_t> keys =
        m_owner != nullptr ? m_owner->GetRoomList(classId) : std::vector<int32_t>{};
    // If the highlight picture is missing, the boxes get an empty rectangle at their slot's
    // corner.
    const QSize size = m_boxImage ? m_boxImage.size() : QSize(0, 0);
    for (int32_t key : keys) {
        RoomBox box = MakeBox(m_owner->GetRoomInfo(key));
        // The slot is asked for before the append, because it is the place this very box is about
        // to take.
        box.rect = BoxRect(m_pager.NextSlot(), size);
        m_pager.Append(std::move(box));
    }
    Paginate();
}

// Only the online count is overwritten; order, page and rectangles stay, so no new pagination is
// needed.
void CRoomWndEx::RefreshRooms() {
    if (m_owner == nullptr) return;
    // A match's record is filed under its item id, any other room's under its room id.
    for (RoomBox& box : m_pager.Boxes()) box.playersNow = m_owner->GetRoomInfo(box.Key()).online;
    update();
}

// The paging buttons are offered to TurnPage first, and an id it handles goes no further.
void CRoomWndEx::OnBtnClick(int id) {
    if (TurnPage(id)) return;
    switch (id) {
        case kBack:
            if (m_roomPage != nullptr) {
                Platform::PostMsg(m_roomPage, WM_SHOWCLASSLIST, 0, LPARAM{0});
            }
            break;
        case kRule:
            if (m_owner != nullptr) {
                m_owner->OpenWebLink(m_owner->GetGameClassInfo(m_classId).rulelink);
            }
            break;
        default:
            break;
    }
}

// Posting lets this mouse handler finish before the room page reacts, which matters if the
// reaction clears the boxes that `box` refers to.
void CRoomWndEx::OnBoxReleased(const RoomBox& box) {
    if (m_roomPage == nullptr) return;
    Platform::PostMsg(m_roomPage, WM_ENTERROOM, static_cast<WPARAM>(box.Key()), LPARAM{0});
}

void CRoomWndEx::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    DrawPageBackground(painter, this, m_background.get());
    DrawTextPlain(painter, GetFont(kTitleFont), kTitleRect, kTextFlags,
                  QString::fromStdString(m_title), m_titleColour);
    const std::vector<RoomBox>& boxes = m_pager.Boxes();
    // The range covers the current page only. Boxes of different pages share the same rectangles,
    // so painting beyond it would draw rooms over each other.
    for (size_t i = m_pager.First(); i < m_pager.Last(); ++i) {
        const RoomBox& box = boxes[i];
        DrawFrameCentred(painter, m_typeImage.get(), kTypeFrames, box.roomType, box.rect);
        for (const RoomBoxText& text : BoxTexts(box)) {
            DrawTextPlain(painter, GetFont(text.font), text.rect, kTextFlags,
                          QString::fromStdString(text.text),
                          text.value ? m_valueColour : m_nameColour);
        }
        // Drawn after the face and texts, so the highlight lies on top of both.
        if (box.state != BOX_NORMAL && m_boxImage) {
            painter.drawImage(QPoint(box.rect.left, box.rect.top), *m_boxImage);
        }
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
