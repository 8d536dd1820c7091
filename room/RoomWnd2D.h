// CRoomWnd2D: the two-dimensional field of a table room, drawn from its CRoomField: each table
// from the game's table picture with its chairs, the seated players' heads and names, the ready
// mark, the lock, the stake and the number. In any room type but 2 it shows a looping animation
// instead. The whole field is rendered into one premultiplied back buffer of the field size;
// a change of one table redraws that table only, and painting copies the visible part.
//
// It tells its owner (the table view) about clicks and hovering with WM_ROOMSEATCLICK (wParam
// the SeatAction, lParam a const SeatHit*) and WM_ROOMPLAYERTIP (wParam 1 with lParam a
// const RoomSeat* of the player under the mouse, or 2 with lParam 0 to hide the tip), both sent
// and valid only during the call. User-interface thread only.
#pragma once

#include <QCursor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "room/RoomField.h"
#include "skin/DeferredImage.h"
#include "util/AniCursorPlayer.h"
#include "util/Color.h"

class CScrollWnd;
class QFont;

// The field's colours, in the order the table view reads them from [room2d].
struct Room2DColours {
    COLORREF background = 0;
    COLORREF index = 0;
    COLORREF limit = 0;
    COLORREF name = 0;
    COLORREF vip = 0;
    COLORREF outline = 0;
    COLORREF shadow = 0;
};

class CRoomWnd2D : public QWidget, public Platform::IMsgReceiver {
  public:
    static constexpr int kChildId = 1085;
    static constexpr int kTimerId = 1001;
    static constexpr int kTickMs = 200;
    static constexpr int kHoverMs = 200;
    static constexpr int kScrollWidth = 14;
    static constexpr int kShowFrames = 12;

    explicit CRoomWnd2D(QWidget* parent = nullptr);
    ~CRoomWnd2D() override;

    // The receiver of WM_ROOMSEATCLICK and WM_ROOMPLAYERTIP; not owned, may be null.
    void SetOwner(QObject* owner) { m_owner = owner; }
    // folder is the data folder (the table view's folder + "..\"); heads 0 to headCount - 1
    // come from its "..\head\%da.png". Fonts are font texts ("宋体,12,0").
    void BuildControls(const std::string& folder, int headCount, const Room2DColours& colours,
                       const std::string& nameFont, const std::string& indexFont,
                       const std::string& limitFont);
    void ReloadSkin(const std::string& folder, const Room2DColours& colours);

    // A new room: see CRoomField::Init; the animation timer starts again.
    void Init(int tableCount, int mode, int roomId, int seatsPerTable);
    // The game's table picture and its room config.ini; a key that is not a single name loads
    // nothing.
    void LoadTableSkin(const std::string& gameKey);

    void SetTableName(int table, const std::string& name, bool redraw);
    void SetTableStake(int table, const std::string& label, bool redraw);
    void SetTableLocked(int table, bool locked, bool redraw);
    bool IsTableLocked(int table) const { return m_field.IsTableLocked(table); }
    void SetTableStatus(int table, int status, bool redraw);
    void SetSeatStatus(int status, int table, int seat);
    void SeatPlayer(int64_t userId, const std::string& nickname, int head, bool vip, int status,
                    bool redraw, int table, int seat);
    void RemovePlayer(int64_t userId);
    bool FindUserSeat(int64_t userId, int* table, int* seat) const {
        return m_field.FindUserSeat(userId, table, seat);
    }
    void ClearSeat(int table, int seat);
    // Draws one table into the back buffer and repaints (mode 2, with a buffer, in range).
    void DrawTable(int table);
    // The whole field is rendered again at the next paint.
    void Rebuild();

    // The table list arrived: clicks and hovering work from now on.
    void SetTablesLoaded(bool loaded) { m_field.SetTablesLoaded(loaded); }
    void SetSelfId(int64_t id) { m_field.SetSelfId(id); }
    void SetRoomId(int roomId) { m_field.SetRoomId(roomId); }
    int RoomId() const { return m_field.RoomId(); }
    int Mode() const { return m_field.Mode(); }
    const CRoomField& Field() const { return m_field; }

    // What timer 1001 does: the next animation frame outside mode 2.
    void OnTimer();
    // The mouse rested kHoverMs at the last move's point (the hover timer calls it).
    void OnMouseHover();
    QTimer& Timer() { return m_timer; }
    QTimer& HoverTimer() { return m_hoverTimer; }
    int AnimationFrame() const { return m_frame; }
    int ScrollPosition() const { return m_scroll; }
    // The back buffer (null until the first paint, and for a field of size 0).
    const QImage* BackBuffer() const { return m_buffer.get(); }
    CScrollWnd* ScrollBar() const { return m_scrollBar; }
    const QCursor& CurrentCursor() const { return m_cursor; }
    bool ShowsSitDownCursor() const { return m_sitDown.IsPlaying(); }
    int HeadCount() const { return static_cast<int>(m_heads.size()); }

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void LoadPictures();
    void LoadCursors();
    void RebuildBuffer();
    void RenderAll();
    void RenderTable(QPainter& painter, const RoomTable& table);
    void RenderShowFrame(QPainter& painter);
    void SetCurrentCursor(const QCursor& cursor);
    void SendTip(int kind, const RoomSeat* seat);

    QObject* m_owner = nullptr;
    CRoomField m_field;
    std::string m_folder;
    Room2DColours m_colours;
    const QFont* m_nameFont = nullptr;
    const QFont* m_indexFont = nullptr;
    const QFont* m_limitFont = nullptr;
    std::string m_gameKey;

    CDeferredImage m_show;
    std::unique_ptr<QImage> m_table;
    std::unique_ptr<QImage> m_chair;
    std::unique_ptr<QImage> m_status;
    std::unique_ptr<QImage> m_lock;
    std::vector<QImage> m_heads;
    std::vector<QImage> m_greyHeads;

    CAniCursorPlayer m_sitDown;
    QCursor m_cursor{Qt::ArrowCursor};

    std::unique_ptr<QImage> m_buffer;
    bool m_rebuild = true;
    int m_scroll = 0;
    int m_frame = 0;
    CScrollWnd* m_scrollBar = nullptr;  // a child
    QTimer m_timer;
    QTimer m_hoverTimer;
    QPoint m_hoverPoint;
};
