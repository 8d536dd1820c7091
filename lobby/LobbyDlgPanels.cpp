// The main window's web panels, the lobby's chat line, the player menu, the face picker and the
// notice line: their creators, their part of a skin switch and their tear-down.
#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "room/FaceDlg.h"
#include "room/InputDlg.h"
#include "skin/Displayed.h"
#include "skin/HtmlView.h"
#include "skin/MenuDlg.h"
#include "util/Font.h"
#include "util/Path.h"
#include "util/SkinIni.h"

namespace {

// Builds the window's web panels, chat popups and notice line, and gives them new colours,
// pictures or addresses on a skin switch. The creators read the stored skin folder, while the
// reload methods work from the folder passed to them and skip what was never created.
// DestroyPanels releases the popups and the notice line, but leaves the web panels alone.
struct PanelPlace {
    UINT id;
    int left, top, right, bottom;
    const char* keyPrefix;  // of the [main] key, followed by the skin name
};
// The order matters: entry i places and addresses m_webPanels[i], and WebPanelView takes the same
// index.
constexpr PanelPlace kPanels[CLobbyDlg::kWebPanelCount] = {
    {1005, 200, 27, 824, 121, "toplink_"},
    {1007, 808, 531, 1001, 697, "rightlink_"},
    {1008, 808, 225, 1001, 501, "noticelink_"},
};

constexpr int kNoticeStepMs = 25;
constexpr char kNoticeFont[] = "宋体,13,0";
constexpr char kMenuFont[] = "宋体,12,0";
constexpr char kDefaultNotice[] =
    "抵制不良游戏，拒绝盗版游戏，注意自我保护，谨防受骗上当，适度游戏益脑，沉迷游戏伤身，"
    "合理安排时间，享受健康生活。 --《健康游戏忠告》";

std::string LobbyConfig(const std::string& skinFolder) { return skinFolder + "lobby\\config.ini"; }

// The panel's address for the skin, from the downloaded config.ini. Only http and https load
// (HtmlView::Navigate); anything else, a missing key included, leaves the panel blank.
void NavigatePanel(HtmlViewNoScroll& view, const PanelPlace& place, const std::string& skinName) {
    // With a skin named blue, the first panel reads the key toplink_blue.
    const std::string url =
        IniReadString("main", place.keyPrefix + skinName, GetExeDir() + "config.ini");
    if (view.Navigate(url)) return;
    // A page of the previous skin must not stay.
    if (!view.url().isEmpty()) view.Clear();
    LogFormat(LOG_INFO, "CLobbyDlg::CreateLinks panel %u left blank", place.id);
}

}  // namespace

HtmlViewNoScroll* CLobbyDlg::WebPanelView(int which) const {
    // An index outside the table gives null, and so does a panel that CreateLinks has not made
    // yet.
    return which >= 0 && which < kWebPanelCount ? m_webPanels[static_cast<size_t>(which)] : nullptr;
}

void CLobbyDlg::CreateLinks() {
    for (size_t i = 0; i < m_webPanels.size(); ++i) {
        const PanelPlace& place = kPanels[i];
        auto* view = new HtmlViewNoScroll(this);
        // The table holds edges, the view wants a size: the first panel is 824 - 200 = 624 wide
        // and 121 - 27 = 94 high.
        view->Create(this, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, place.id);
        m_webPanels[i] = view;
        NavigatePanel(*view, place, m_skinName);
        view->show();
    }
}

// Takes the skin name from m_skinName, so on a switch the new name must be stored before this
// call.
void CLobbyDlg::NavigateWebPanels() {
    for (size_t i = 0; i < m_webPanels.size(); ++i) {
        if (m_webPanels[i] != nullptr) NavigatePanel(*m_webPanels[i], kPanels[i], m_skinName);
    }
}

void CLobbyDlg::CreateInputDlg() {
    const std::string config = LobbyConfig(m_skinFolder);
    m_inputDlg = std::make_unique<CInputDlg>(this, this);
    m_inputDlg->hide();
    m_inputDlg->BuildControls(m_skinFolder + "input\\",
                              IniReadColor("inputdlg", "bkgcolor", config),
                              IniReadColor("inputdlg", "bordercolor", config));
    // The edit belongs to the input dialog, so this pointer must not outlive it; DestroyPanels
    // clears it before the dialog goes.
    SetChatLineEdit(m_inputDlg->Edit());
}

void CLobbyDlg::CreateMenuDlg() {
    const std::string config = LobbyConfig(m_skinFolder);
    m_menuDlg = std::make_unique<CMenuDlg>(this, this);
    m_menuDlg->hide();
    // The colours come from the skin, the font is fixed; that is why ReloadChatSkins passes no
    // font.
    m_menuDlg->SetListDlgSkin(
        m_skinFolder + "common\\", IniReadColor("menudlg", "bkgcolor", config),
        IniReadColor("menudlg", "bordercolor", config), IniReadColor("menudlg", "oncolor", config),
        IniReadColor("menudlg", "textcolor", config), GetFont(kMenuFont));
}

void CLobbyDlg::CreateFaceDlg() {
    const std::string config = LobbyConfig(m_skinFolder);
    m_faceDlg = std::make_unique<CFaceDlg>(this, this);
    m_faceDlg->hide();
    // The face picker gets the skin folder itself, not a subfolder as the other two popups do.
    m_faceDlg->LoadFaces(m_skinFolder, IniReadColor("facedlg", "bkgcolor", config),
                         IniReadColor("facedlg", "shadowcolor", config),
                         IniReadColor("facedlg", "cellcolor", config),
                         IniReadColor("facedlg", "celloncolor", config));
}

// Each popup is checked by itself, so a switch may come while some of them do not exist. The
// colour keys must match those the creators read, or a switched skin would look different from the
// same skin at start-up.
void CLobbyDlg::ReloadChatSkins(const std::string& skinFolder) {
    const std::string config = LobbyConfig(skinFolder);
    if (m_inputDlg != nullptr) {
        m_inputDlg->ReloadSkin(skinFolder + "input\\", IniReadColor("inputdlg", "bkgcolor", config),
                               IniReadColor("inputdlg", "bordercolor", config));
    }
    if (m_menuDlg != nullptr) {
        m_menuDlg->SetSkin(skinFolder + "common\\", IniReadColor("menudlg", "bkgcolor", config),
                           IniReadColor("menudlg", "bordercolor", config),
                           IniReadColor("menudlg", "oncolor", config),
                           IniReadColor("menudlg", "textcolor", config));
    }
    if (m_faceDlg != nullptr) {
        m_faceDlg->ReloadSkin(skinFolder, IniReadColor("facedlg", "bkgcolor", config),
                              IniReadColor("facedlg", "shadowcolor", config),
                              IniReadColor("facedlg", "cellcolor", config),
                              IniReadColor("facedlg", "celloncolor", config));
    }
}

void CLobbyDlg::CreateNoticeBar() {
    const std::string config = LobbyConfig(m_skinFolder);
    m_noticeBar = std::make_unique<CDisplayed>(this);
    m_noticeBar->hide();
    // A provisional width; the bar is cut to 525 below, before it is shown.
    m_noticeBar->resize(1300, 13);
    m_noticeBar->SetTextFont(GetFont(kNoticeFont));
    m_noticeBar->SetDefaultText(kDefaultNotice);
    m_noticeBar->SetColors(IniReadColor("displayed", "bkgcolor", config),
                           IniReadColor("displayed", "textcolor", config));
    // One step every 25 ms, about 40 a second.
    m_noticeBar->StartTimer(kNoticeStepMs);
    m_noticeBar->setGeometry(256, 720, 525, 13);
    m_noticeBar->show();
    // Drawn again at its final width, so that the notice starts at the right edge.
    m_noticeBar->SetText(kDefaultNotice, 0, true);
}

// Only the colours depend on the skin; text, font and place stay as CreateNoticeBar set them.
void CLobbyDlg::ReloadNoticeSkin(const std::string& skinFolder) {
    if (m_noticeBar == nullptr) return;
    const std::string config = LobbyConfig(skinFolder);
    m_noticeBar->SetColors(IniReadColor("displayed", "bkgcolor", config),
                           IniReadColor("displayed", "textcolor", config));
}

void CLobbyDlg::DestroyPanels() {
    // They draw with fonts of the cache that OnDestroy frees next.
    SetChatLineEdit(nullptr);
    // Resetting an empty pointer does nothing, so this also works when some panels were never
    // created or the call is repeated.
    m_noticeBar.reset();
    m_menuDlg.reset();
    m_faceDlg.reset();
    m_inputDlg.reset();
}
