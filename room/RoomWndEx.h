// CRoomWndEx: the page of the room page that lists the rooms of one game class as boxes, two to
// a row and six to a page. A box shows the room's name and, by room type, the stake, limit and
// players of an ordinary room or the sign-up fee, start condition and award of a match.
// Releasing the mouse over a box asks the room page to enter the room; buttons lead back to the
// game classes, open the class's rules in the browser and turn the pages:
//   WM_ENTERROOM, posted to the room page: wParam the room id, or the item id of a match room.
//   WM_SHOWCLASSLIST, posted to the room page: no parameters.
// User-interface thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/RoomInfo.h"
#include "room/BoxPage.h"
#include "skin/DeferredImage.h"

class IRoomOwner;

// One room on the page, copied from its record.
struct RoomBox {
    int32_t itemId = 0;
    int32_t roomId = 0;
    std::string roomName;
    int32_t roomType = 0;
    int32_t tally = 0;
    std::string stake;  // the room's ratio
    std::string limit;  // its needgold: the sign-up fee of a match
    int32_t seatsPerTable = 0;
    int32_t playersNow = 0;  // the record's online count
    int32_t capacity = 0;    // its total
    std::string startCondition;
    std::string award;
    int32_t state = BOX_NORMAL;
    Rect rect;

    // The room store's key of the room: the item id of a match, else the room id.
    int32_t Key() const { return roomType == ROOMTYPE_MATCH ? itemId : roomId; }
};

// A text of a room box: where it goes, its font, and whether it is a value (valcolor) or a
// label or the name (namecolor).
struct RoomBoxText {
    std::string text;
    Rect rect;
    const char* font;
    bool value;
};

class CRoomWndEx : public CBoxPage<RoomBox> {
  public:
    enum Button { kBack = 2003, kRule = 2005 };
    static constexpr int kChildId = 1083;
    static constexpr int kPerPage = 6;
    static constexpr int kColumns = 2;
    static constexpr const char* kTitleFont = "宋体,14,0";
    static constexpr Rect kTitleRect{50, 14, 170, 29};

    // owner gives the rooms and opens links; roomPage receives the clicks. Either may be null.
    CRoomWndEx(IRoomOwner* owner, QObject* roomPage, QWidget* parent = nullptr);
    ~CRoomWndEx() override = default;

    // "bkg_room.png" (the page takes its size, at (0, 0)), "room_box.png", "type.png",
    // "btn_enterroom.png", the four buttons and the [roomwnd] colours.
    void BuildControls(const std::string& skinDir) override;
    void ReloadSkin(const std::string& skinDir) override;
    void SetTitle(const std::string& title);
    // Removes every box; the current page stays until the next LoadRooms.
    void ClearRooms();
    // Appends a box for every room of the class, in filing order.
    void LoadRooms(int classId);
    // Takes every room's online count again from the room store.
    void RefreshRooms();
    void OnBtnClick(int id) override;
    // The box highlight and faces with the background.
    void DropPictures() override;

    // The place of a box of size `box` in slot 0..5 of its page.
    static Rect BoxRect(int slot, QSize box);
    static RoomBox MakeBox(const RoomInfo& room);
    // The name and the three label and value lines of a box, in drawing order.
    static std::vector<RoomBoxText> BoxTexts(const RoomBox& box);

    int ClassId() const { return m_classId; }
    const std::string& Title() const { return m_title; }
    COLORREF NameColour() const { return m_nameColour; }
    COLORREF ValueColour() const { return m_valueColour; }
    COLORREF TitleColour() const { return m_titleColour; }
    // Whether the box highlight or the box faces are held decoded (tests).
    bool HoldsBoxPictures() const { return m_boxImage.IsDecoded() || m_typeImage.IsDecoded(); }

  protected:
    // Posts WM_ENTERROOM with the box's room key to the room page.
    void OnBoxReleased(const RoomBox& box) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void LoadPictures(const std::string& skinDir);
    void ReadColours(const std::string& skinDir);

    IRoomOwner* m_owner;
    QObject* m_roomPage;
    CDeferredImage m_boxImage;    // the highlight of a box under the mouse
    CDeferredImage m_typeImage;   // a box face per room type, three side by side
    CDeferredImage m_enterImage;  // taken, not drawn
    int m_classId = 0;
    COLORREF m_nameColour = 0;
    COLORREF m_valueColour = 0;
    COLORREF m_titleColour = 0;
    std::string m_title;
};
