// The main window's paths and skin: set.lock, the skin folder and name, the window's own images,
// channel and text colours and text items, and the skin switch.
#include <QImage>
#include <QPixmap>
#include <cstdio>

#include "account/BankWnd.h"
#include "account/LoginDlg.h"
#include "account/PlayerDataWnd.h"
#include "account/RegisterDlg.h"
#include "account/SetWnd.h"
#include "account/SwitchDlg.h"
#include "data/IniWriter.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MsgboxPool.h"
#include "lobby/SkinPath.h"
#include "room/RoomWnd.h"
#include "service/BagDlg.h"
#include "service/ShopDlg.h"
#include "skin/WaitDlg.h"
#include "update/UpdateDlg.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Path.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"

namespace {

// The chat channels by their key in [channel].
struct ChannelKey {
    const char* key;
    int channel;
};
constexpr ChannelKey kChannels[] = {
    {"system", 0}, {"platform", 1}, {"lamp", 2},     {"bighorn", 3}, {"smallhorn", 4},
    {"match", 5},  {"table", 6},    {"silently", 7}, {"pun", 8},     {"info", 11},
};

// The text items: font, colour key in [lobby], rectangle (left, top, right, bottom).
struct TextItemSkin {
    const char* font;
    const char* colourKey;
    Rect rect;
};
constexpr TextItemSkin kTextItems[CLobbyDlg::kTextItemCount] = {
    {"宋体,13,0", "windowtextcolor", {35, 8, 335, 23}},
    {"宋体,13,0", "levelcolor", {68, 299, 120, 319}},
    {"宋体,13,0", "nicknamecolor", {90, 390, 210, 403}},
    {"宋体,13,0", "goldcolor", {88, 420, 208, 433}},
    {"宋体,13,0", "ingotcolor", {88, 475, 208, 488}},
    {"宋体,13,0", "bankcolor", {88, 448, 208, 461}},
    {"宋体,12,0", "onlinetimecolor", {810, 720, 975, 735}},
    {"宋体,12,0", "onlinecolor", {20, 720, 185, 735}},
};

constexpr int kVipLeft = 135;
constexpr int kVipTop = 293;

std::string LobbyConfig(const std::string& skinFolder) { return skinFolder + "lobby\\config.ini"; }

}  // namespace

void CLobbyDlg::InitPaths() {
    const std::string exeDir = GetExeDir();
    const std::string setLock = exeDir + "set.lock";
    if (!FileExists(setLock)) {
        std::vector<IniEntry> entries = {{"lobby", "respath", kDefaultResPath},
                                         {"game", "respath", "game\\resource\\"}};
        for (const char* key : {"username", "password"}) {
            for (int i = 0; i < 5; ++i) entries.push_back({"user", key + std::to_string(i), ""});
        }
        WriteIniEntries(setLock, entries);
    }
    m_skinFolder = UsableSkinFolder(exeDir, IniReadString("lobby", "respath", setLock));
    m_skinName = SkinNameOf(m_skinFolder, m_skinName);
    // The task-bar icon.
    const QImage icon(QString::fromStdString(FindFileNoCase(m_skinFolder + "lobby\\taskicon.ico")));
    if (!icon.isNull()) setWindowIcon(QPixmap::fromImage(icon));
}

void CLobbyDlg::InitWindow() {
    const std::string config = GetExeDir() + "config.ini";
    const std::string title = IniReadString("main", "windowtext", config);
    setWindowTitle(QString::fromStdString(title));
    BuildControls(m_skinFolder);
    m_texts[kTitleText].text = title;
    m_texts[kLevelText].link = IniReadString("main", "levellink", config);
    const int head = m_self.base.headIndex;
    m_headImage = GetHeadImage(((head % 4) + 4) % 4);
    InitUpdateProxy();
}

void CLobbyDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    ReadChannelColours(skinFolder);
    CreateTextItems(skinFolder);
    LoadImages(skinFolder);
}

void CLobbyDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    ReadChannelColours(skinFolder);
    ReadTextColours(skinFolder);
    LoadImages(skinFolder);
    update();
}

void CLobbyDlg::ReadChannelColours(const std::string& skinFolder) {
    const std::string config = LobbyConfig(skinFolder);
    for (const ChannelKey& channel : kChannels) {
        SetChannelColor(channel.channel, IniReadColor("channel", channel.key, config));
    }
}

void CLobbyDlg::ReadTextColours(const std::string& skinFolder) {
    const std::string config = LobbyConfig(skinFolder);
    for (int i = 0; i < kTextItemCount; ++i) {
        m_texts[static_cast<size_t>(i)].colour =
            IniReadColor("lobby", kTextItems[i].colourKey, config);
    }
}

void CLobbyDlg::CreateTextItems(const std::string& skinFolder) {
    for (int i = 0; i < kTextItemCount; ++i) {
        SkinTextItem& item = m_texts[static_cast<size_t>(i)];
        item = SkinTextItem{};
        item.font = GetFont(kTextItems[i].font);
        item.rect = kTextItems[i].rect;
    }
    ReadTextColours(skinFolder);
}

void CLobbyDlg::LoadImages(const std::string& skinFolder) {
    // Each old picture goes before its new one comes; a missing file leaves none.
    m_background.Load(skinFolder + "lobby\\bkg.png");  // decoded by DecodeShownPictures
    m_logo.reset();
    m_logo = LoadSkinImage(skinFolder + "common\\logo.png");
    m_vipImage.reset();
    m_vipImage = LoadSkinImage(skinFolder + "common\\vipa.png");
    const int w = m_vipImage ? m_vipImage->width() : 0;
    const int h = m_vipImage ? m_vipImage->height() : 0;
    m_vipRect = Rect{kVipLeft, kVipTop, kVipLeft + w / 3, kVipTop + h / 2};
}

void CLobbyDlg::ApplySkin() {
    // The skin chooser marks the skin of the new name, with the chooser.
    const std::string exeDir = GetExeDir();
    const std::string folder =
        UsableSkinFolder(exeDir, IniReadString("lobby", "respath", exeDir + "set.lock"));
    m_skinName = SkinNameOf(folder, m_skinName);
    if (m_switchDlg) m_switchDlg->SelectSkinByName(m_skinName);
    ReloadSkin(folder);
    ReloadButtonImages(folder);
    NavigateWebPanels();
    // The dialogs in their order: login, bag, shop, skin chooser, tasks, update, sign-up (the
    // others with their concerns).
    if (m_loginDlg) m_loginDlg->ReloadSkin(folder + "login\\");
    if (m_bagDlg != nullptr) m_bagDlg->ReloadSkin(folder + "bag\\");
    if (m_shopDlg != nullptr) m_shopDlg->ReloadSkin(folder + "shop\\");
    ReloadRechargeSkins(folder);
    if (m_switchDlg) {
        // Its new list marks the skin it marked; the skin in use may be listed only there.
        m_switchDlg->ReloadSkin(folder + "switch\\");
        m_switchDlg->SelectSkinByName(m_skinName);
    }
    ReloadTaskSkin(folder);
    if (m_updateDlg != nullptr) m_updateDlg->ReloadSkin(folder + "update\\");
    if (m_registerDlg) m_registerDlg->ReloadSkin(folder + "register\\");
    // The text tip's colours.
    ApplyTextTipSkin();
    if (m_waitDlg) m_waitDlg->SetSkin(folder + "wait\\");
    m_msgboxPool->SetSkin(folder + "msgbox\\");
    // The table password, the chat line, the menu and the faces.
    ReloadPsdSkin(folder);
    ReloadChatSkins(folder);
    // Allowance, card recharge, speaker, gift bag and mail with their concerns; the bank.
    if (m_bankWnd) m_bankWnd->ReloadSkin(folder + "bank\\");
    ReloadMailSkin(folder);
    ReloadNoticeSkin(folder);
    // The room page, then the class pictures (also while no page shows them), then the
    // class page laid out again with them.
    if (m_roomWnd != nullptr) m_roomWnd->ReloadSkin(folder + "room\\");
    m_roomStore.ReloadClassPictures(folder);
    FillGameClassPage();
    // The settings page; the other pages with their concerns.
    if (m_setWnd != nullptr) m_setWnd->ReloadSkin(folder + "set\\");
    // The player data page; the other pages with their concerns.
    if (m_playerDataWnd != nullptr) m_playerDataWnd->ReloadSkin(folder + "playerdata\\");
    // The speaker dialog (10) and the room side panel.
    ReloadRoomRightSkins(folder);
    update();
}
