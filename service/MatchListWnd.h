// CMatchListWnd: the room page's page (id 1086) that lists the matches of one match item: the
// item's name, one row per match (start, sign-ups, fee and a state button) and, for the selected
// match, a detail box with four texts, the item's banner (a CPicWnd, id 1087) and one big state
// button. The rows come from the room store through the owner; the page itself never sends a
// request: it posts WM_LOBBY_LEAVEROOM (match, 4) to sign up or withdraw and WM_LOBBY_ROOMINFO
// to go back, and asks the owner to fetch a missing banner. Rows that do not fit with the
// details scroll in their band, by the wheel and by a skinned scroll bar (id 1) beside them;
// the details keep their place at the bottom, and the selected row, wherever it has scrolled
// to, is outlined in the details' frame colour.
// User-interface thread only.
#pragma once

#include <QImage>
#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "service/MatchRules.h"
#include "skin/DeferredImage.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"

class CPicWnd;
class CScrollWnd;
class IMatchListOwner;

// The page's colours, from [matchwnd] of its skin folder's "config.ini".
struct MatchListSkin {
    COLORREF nameColor = 0;
    COLORREF rowColor = 0;      // listbkgcolor: even rows
    COLORREF rowColorAlt = 0;   // listbkgcolor_a: odd rows
    COLORREF rowColorOn = 0;    // listbkgcolor_on: a row under the mouse
    COLORREF textColor = 0;     // listtextcolor
    COLORREF textColorAlt = 0;  // listtextcolor_a: the fee
    COLORREF infoColor = 0;     // infotextcolor: the details
    COLORREF borderColor = 0;   // bordercolor: the banner frame
};

class CMatchListWnd : public CSkinWindow<QWidget>, public Platform::IMsgReceiver {
  public:
    static constexpr int kChildId = 1086;
    static constexpr int kBannerId = 1087;
    static constexpr int kRowHeight = 30;
    static constexpr int kScrollId = 1;
    static constexpr int kScrollStrip = 14;  // the bar's width, in the margin right of the rows

    // owner may be null: then nothing is listed, posted or fetched.
    explicit CMatchListWnd(IMatchListOwner* owner, QWidget* parent = nullptr);
    ~CMatchListWnd() override;

    // Once: "bkg_match.png" (the page takes its size, at (0, 0)), the row buttons, the seven
    // buttons, the banner view over "..\match\" and the colours.
    void BuildControls(const std::string& skinDir, int rowHeight);
    void BuildControls(const std::string& skinDir) override { BuildControls(skinDir, kRowHeight); }
    // New pictures, colours and banner folder; the page keeps its size.
    void ReloadSkin(const std::string& skinDir) override;

    // Opens an item: a new one gets its banner (fetched when it is missing); always clears the
    // rows, keeping the selection until LoadMatches, and scrolls back to the top.
    void SetGame(int itemId);
    // Rebuilds the rows from the store, repairs the selection and lays the page out; the rows
    // keep their scroll as far as they still reach.
    void LoadMatches();
    // Takes the rows' values again from the store; the layout stays.
    void RefreshStatus();
    // The banner of itemId arrived: shown when the page lists that item.
    void OnBannerStored(int itemId);
    void OnBtnClick(int id) override;
    // The row buttons' strips with the background.
    void DropPictures() override;
    // WM_SKINSCROLL from the bar: the rows' new offset.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    // The clock of the start texts (tests).
    void SetClock(std::function<std::time_t()> now) { m_now = std::move(now); }

    int CurrentItem() const { return m_itemId; }
    int Selected() const { return m_selected; }
    const std::vector<MatchListItem>& Rows() const { return m_rows; }
    const MatchLayout& Layout() const { return m_layout; }
    const MatchListSkin& Skin() const { return m_skin; }
    CPicWnd* BannerView() const { return m_banner; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    CScrollWnd* ScrollBar() const { return m_scroll; }
    // How many of the row buttons' strips are held decoded (tests).
    int DecodedRowStrips() const;

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void LoadPictures();
    void ReadColours();
    std::string BannerFolder() const;
    COLORREF BannerColour() const;
    // Lays out at offset (clamped) and places the bar, the big buttons and the banner.
    void LayoutRows(int offset);
    // The bar beside the band, for the layout's rows and offset.
    void PlaceScrollBar();
    // A point on a row's rectangle r, where the band shows it.
    bool RowHit(const Rect& r, int x, int y) const;
    // The rows' hover follows the point.
    void TrackRows(int x, int y);
    // The pointer is off the rows: none is lit.
    void LeaveRows();
    // The big buttons for the selected row, at the layout's place.
    void PlaceBigButtons(const MatchListItem* selected);
    const MatchListItem* SelectedRow() const;
    // The row button's strip for a row; null for a status outside 0..3.
    const QImage* RowButtonImage(const MatchListItem& item) const;
    void SetRowState(MatchListItem& item, int state);

    IMatchListOwner* m_owner;
    int m_itemId = 0;
    int m_rowHeight = kRowHeight;
    int m_selected = 0;
    // ready (status 0), sign, out, start, end
    std::array<CDeferredImage, 5> m_rowButtons;
    std::vector<MatchListItem> m_rows;
    MatchLayout m_layout;
    MatchListSkin m_skin;
    CPicWnd* m_banner = nullptr;     // a child, deleted with the page
    CScrollWnd* m_scroll = nullptr;  // a child, deleted with the page
    // Where the mouse was last seen on the page, for the hover after a scroll.
    QPoint m_mouse;
    bool m_mouseIn = false;
    // The press under way is the second of a double click: one press the player meant, which
    // signed up or withdrew with its first half already.
    bool m_secondPress = false;
    std::function<std::time_t()> m_now;
};
