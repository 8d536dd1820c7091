/*
 * Builds a pane of three stacked views and switches between them from a table of tabs.
 * BuildControls loads the background, adds the tab buttons, makes the views hidden and then calls
 * OnBtnClick itself to open the first tab, so the views must exist by that point. A click takes
 * the same path: OnBtnClick finds the table row, sets the button states and then shows or hides
 * each view. The room type picks the first tab, the buttons to show and the look of the player
 * list, whose notices OnMessage hands on to the owner.
 */
#include "room/GameChatDlg.h"

#include <QScrollBar>
#include <iterator>

#include "service/MatchWnd.h"
#include "skin/BtnGoup.h"
#include "skin/PlayerListWnd.h"
#include "skin/PopupOwner.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/SkinAssets.h"
#include "skin/SkinScrollBar.h"
#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

using View = PaneTab::View;

// In every row the clicked button gets state 3 and the others of its set 0. The match-room tabs
// reuse the same views: 1004 shows the player list and 1005 the chat view. The first two rows
// leave the match panel alone, as BuildControls has already hidden it.
constexpr PaneTab kTabs[] = {
    {1001, {1001, 1002, 0}, {3, 0, 0}, View::Shown, View::Hidden, View::Unchanged, false},
    {1002, {1002, 1001, 0}, {3, 0, 0}, View::Hidden, View::Shown, View::Unchanged, false},
    {1003, {1003, 1004, 1005}, {3, 0, 0}, View::Hidden, View::Hidden, View::Shown, true},
    {1004, {1003, 1004, 1005}, {0, 3, 0}, View::Hidden, View::Shown, View::Hidden, true},
    {1005, {1003, 1004, 1005}, {0, 0, 3}, View::Shown, View::Hidden, View::Hidden, true},
};

struct TabButton {
    int id;
    const char* picture;
    const char* pointKey;
};
constexpr TabButton kTabButtons[] = {
    {1001, "btn_chat.png", "btnchatpt"},   {1002, "btn_playerlist.png", "btnlistpt"},
    {1003, "btn_match.png", "btnmatchpt"}, {1004, "btn_rank.png", "btnrankpt"},
    {1005, "btn_info.png", "btninfopt"},
};

SkinVariant PaneVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // the pane cannot be dragged
    variant.startup = SkinVariant::Startup::Tool;
    return variant;
}

void Apply(QWidget* view, View what) {
    // Unchanged has to leave here, because the test below would treat it as hidden.
    if (view == nullptr || what == View::Unchanged) return;
    view->setVisible(what == View::Shown);
}

}  // namespace

// The result points into the constant table, so it stays valid and is not to be freed.
const PaneTab* FindPaneTab(int id) {
    for (const PaneTab& tab : kTabs) {
        if (tab.id == id) return &tab;
    }
    return nullptr;
}

CGameChatDlg::CGameChatDlg(Platform::IMsgReceiver* owner, QWidget* parent)
    : CSkinWindow<QDialog>(PaneVariant(), parent), m_owner(owner) {
    resize(kTemplateWidth, kTemplateHeight);
}

CGameChatDlg::~CGameChatDlg() = default;

void CGameChatDlg::BuildControls(const std::string& skinDir) {
    // Here lobbySkin refers to m_lobbySkin itself, so the assignment in the other overload leaves
    // it as it was.
    BuildControls(skinDir, m_roomtype, m_lobbySkin);
}

void CGameChatDlg::BuildControls(const std::string& skinDir, int roomtype,
                                 const std::string& lobbySkin) {
    // Kept before anything is built: BuildPlayerList and BuildChatView read these members instead
    // of taking parameters.
    m_skinFolder = skinDir;
    m_roomtype = roomtype;
    m_lobbySkin = lobbySkin;
    const std::string ini = skinDir + "config.ini";
    if (LoadBackground(skinDir + "chatbkg.png")) {
        // The pane is one pixel larger each way than its picture: 200 x 300 gives 201 x 301. If
        // loading fails, the size stays as it is.
        resize(m_background.width() + 1, m_background.height() + 1);
    }
    m_scrollImage = SkinLoadImage(skinDir + "scroll.bmp");

    auto group = std::make_unique<CBtnGoup>();
    group->Init(this, this, RGB(255, 255, 255), false);
    // All five buttons are added in either kind of room; ShowButton at the end of this method
    // turns on those that belong to the room.
    for (const TabButton& button : kTabButtons) {
        const QPoint at = IniReadPoint("chatdlg", button.pointKey, ini);
        group->AddButton(button.id, skinDir + button.picture, at.x(), at.y(), false, BTN_NORMAL);
    }
    m_btnGroup = std::move(group);

    BuildPlayerList(ini);
    BuildChatView(ini);
    // The match panel, hidden until its tab shows it.
    if (m_matchPanel == nullptr) m_matchPanel = new CMatchWnd(this);
    // The explicit hide matters even before the pane appears, since Qt shows a child along with
    // its parent unless it was hidden by a call. The panel is made once, reused by a later build
    // and deleted by Qt as a child of the pane.
    m_matchPanel->hide();
    m_matchPanel->BuildControls(skinDir);
    m_matchPanel->setGeometry(IniReadRect("matchwnd", "matchwndrc", ini).ToQRect());

    if (roomtype == 0) {
        // OnBtnClick changes views only if they exist, so this must follow the three builds above.
        OnBtnClick(kMatchTab);
        for (int id : {kMatchTab, kRankTab, kInfoTab}) m_btnGroup->ShowButton(id, true);
    } else {
        OnBtnClick(kChatTab);
        for (int id : {kChatTab, kPlayersTab}) m_btnGroup->ShowButton(id, true);
    }
}

void CGameChatDlg::BuildPlayerList(const std::string& ini) {
    const bool match = m_roomtype == 0;
    PlayerListSkin skin;
    skin.tableMode = match;
    skin.normalBkg = IniReadColor("playerlist", "bkgcolor", ini);
    skin.hoverBkg = IniReadColor("playerlist", "onbkgcolor", ini);
    skin.selectedBkg = IniReadColor("playerlist", "optcolor", ini);
    skin.font = GetFont(IniReadString("playerlist", "textfont", ini));
    skin.textColor = IniReadColor("playerlist", "textcolor", ini);
    skin.vipTextColor = IniReadColor("playerlist", "viptextcolor", ini);
    // Rows differ by room: PlayerRowColumns gives 5 columns for a match and 13 otherwise, so each
    // has its own width list.
    skin.columnWidths = IniReadString("playerlist", match ? "matchitemwidth" : "itemwidth", ini);
    skin.titleImage = m_skinFolder + (match ? "matchtitle.png" : "title.png");
    // The status and vip icons come from the lobby's skin, the title and scroll bar from the
    // game's own folder.
    skin.statusImage = m_lobbySkin + (match ? "common\\riseicon.png" : "common\\icon.png");
    skin.statusFrames = match ? 4 : 6;
    skin.vipImage = m_lobbySkin + "common\\vip.png";
    skin.vipFrames = 3;
    skin.scrollImage = m_skinFolder + "playerlistscrollbar.png";
    skin.rowHeight = kRowHeight;

    // A rebuild deletes the former list, so a pointer taken earlier from PlayerList() must not be
    // kept. As members go before the QWidget base, the list is deleted here and not a second time
    // by Qt.
    m_playerList = std::make_unique<CPlayerListWnd>(this, this);
    m_playerList->hide();
    m_playerList->setGeometry(0, 0, 100, 100);
    m_playerList->Init(skin);
    m_playerList->setGeometry(IniReadRect("playerlist", "listrect", ini).ToQRect());
}

void CGameChatDlg::BuildChatView(const std::string& ini) {
    m_chatView = std::make_unique<CRichEditCtrlEx>();
    m_chatView->CreateControl(this, kChatViewId, ES_READONLY);
    m_chatView->hide();
    m_chatView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chatView->SetFacePath(m_lobbySkin + "gif\\", IniReadColor("richedit", "bkgcolor", ini));
    m_chatView->setGeometry(IniReadRect("richedit", "richeditrc", ini).ToQRect());
    QScrollBar* bar = m_chatView->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Takes a raw pointer to the image, so "scroll.bmp" is loaded before this runs. m_scrollImage
    // is declared ahead of m_chatView and is therefore destroyed after it.
    AttachSkinScrollBar(m_chatView.get(), m_scrollImage.get());
}

void CGameChatDlg::OnBtnClick(int id) {
    const PaneTab* tab = FindPaneTab(id);
    if (tab == nullptr) return;
    for (size_t i = 0; i < std::size(tab->buttonIds); ++i) {
        // Id 0 pads the sets of two buttons and is passed over.
        if (tab->buttonIds[i] != 0 && m_btnGroup) {
            m_btnGroup->SetButtonState(tab->buttonIds[i], tab->buttonStates[i]);
        }
    }
    // The buttons have changed by now even if the views stay put. For 1004, 1003 and 1005 get
    // state 0 and 1004 gets 3; then chat and match are hidden and the player list shown.
    if (!m_chatView || !m_playerList || (tab->needsMatchPanel && m_matchPanel == nullptr)) return;
    Apply(m_chatView.get(), tab->chat);
    Apply(m_playerList.get(), tab->players);
    Apply(m_matchPanel, tab->match);
}

LRESULT CGameChatDlg::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    // Other messages end here, and the sender gets 0 whatever the owner answers.
    if (id == WM_PLAYERLISTNOTIFY) SendToOwner(m_owner, id, wParam, lParam);
    return 0;
}
