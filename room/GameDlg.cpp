/*
 * Runs the window of one game room: it builds the window from the skin's config.ini, loads the
 * game module and hosts its child window, and passes the module's requests on through m_owner.
 * BuildControls has to come before LoadGame, which reads the skin folder and room state it stores.
 * Leaving takes two steps: ChooseCloseAction or ChooseLeaveGame turns the room's state into a
 * LeaveChoice without side effects, and Apply carries it out. Showing and moving the window lead
 * to FollowWindow, hiding it to HideSatellites. An application-wide event filter lets the window
 * react to keys and pointer moves that go to the module's window.
 */
#include "room/GameDlg.h"

#include <dlfcn.h>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

#include "account/BankDlg.h"
#include "account/SetDlg.h"
#include "base/LogThread.h"
#include "room/BtnDlg.h"
#include "room/BubbleDlg.h"
#include "room/CartoonListDlg.h"
#include "room/FaceDlg.h"
#include "room/GameChatDlg.h"
#include "room/GameDlgOwner.h"
#include "room/InputDlg.h"
#include "room/OutMatchDlg.h"
#include "skin/BtnGoup.h"
#include "skin/MenuDlg.h"
#include "skin/PlayerListWnd.h"
#include "skin/PopupOwner.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/TextTipDlg.h"
#include "skin/TipDlg.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Path.h"
#include "util/ResourceCache.h"
#include "util/ScreenShot.h"
#include "util/SkinIni.h"
#include "util/SoundPlayer.h"

const char kPlayingLeaveText[] = "您正在游戏，确定离开？\n离开游戏可能承担较多损失";

namespace {

// The face argument of the message box LoadModule shows when the module cannot be used.
constexpr int kFaceError = 1;
constexpr int kInputChannel = 6;

// One title button. BuildControls loads picture from the skin folder and reads the position under
// pointKey in [config]; ButtonTip finds tip by id.
struct TitleButton {
    int id;
    const char* picture;
    const char* pointKey;
    const char* tip;
};
// A new row is enough to get a button drawn and its tip shown, but a click on it does nothing
// until OnBtnClick has a case for its id.
constexpr TitleButton kTitleButtons[] = {
    {CGameDlg::kCloseButton, "btn_cls.png", "btnclspt", "关闭"},
    {CGameDlg::kMinButton, "btn_min.png", "btnminpt", "最小化"},
    {CGameDlg::kCutButton, "btn_cut.png", "btncutpt", "截屏"},
    {CGameDlg::kSetButton, "btn_set.png", "btnsetpt", "设置"},
};

SkinVariant GameVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::DragWindow;
    variant.shape = SkinVariant::Shape::RoundCorners;
    variant.ok = SkinVariant::OkKey::Ignore;  // Enter is OnOK
    variant.cancel = SkinVariant::CancelKey::Close1001;
    variant.startup = SkinVariant::Startup::Plain;
    variant.taskBarEntry = true;  // its own entry, without an owner window
    return variant;
}

// Decides in ChooseCloseAction whether the standard question is asked; with other statuses the
// room type alone picks the action.
bool IsBusy(int status) { return status == 4 || status == 6 || status == 11; }

// A table room asks with StandUp, other room types with LeaveRoom. That includes a match room
// whose module supplied the question.
LeaveChoice Ask(int roomtype, std::string text) {
    return {LeaveChoice::Kind::Ask,
            roomtype == ROOMTYPE_TABLE ? MsgBoxCode::StandUp : MsgBoxCode::LeaveRoom, 0,
            std::move(text)};
}

// The flags are bits that travel as the LPARAM of WM_LOBBY_LEAVEROOM: 1 closes the room, 2 sends
// the player action, 4 flips the sign-up. So 3 closes and sends the action, and 5 closes and
// withdraws.
LeaveChoice Post(int flags) { return {LeaveChoice::Kind::PostLeave, {}, flags, {}}; }

}  // namespace

// The order of the tests is the rule. With an empty question, a table room with user status 4
// gives Ask with StandUp, while status 3 gives a plain StandUp. A match room returns before the
// busy test, so userStatus has no effect there. matchStatus matters in match rooms alone.
LeaveChoice ChooseCloseAction(const std::string& question, int roomtype, int matchStatus,
                              int userStatus) {
    if (!question.empty()) return Ask(roomtype, question);
    if (roomtype == ROOMTYPE_MATCH) {
        if (matchStatus == 3) return Post(1);
        return {LeaveChoice::Kind::LeaveMatchBox, {}, 0, {}};
    }
    if (IsBusy(userStatus)) return Ask(roomtype, kPlayingLeaveText);
    if (roomtype == ROOMTYPE_TABLE) return {LeaveChoice::Kind::StandUp, {}, 0, {}};
    if (roomtype == ROOMTYPE_NOTABLE) return Post(2);
    // An unknown room type gives Kind::Nothing, so the click leaves the window open.
    return {};
}

// Unlike ChooseCloseAction this has no Ask result: the module's wish is carried out without a
// question. A room without tables gets 3 here (close and action), where the close button posts 2
// (the action alone).
LeaveChoice ChooseLeaveGame(int roomtype, int matchStatus, bool signedUp) {
    switch (roomtype) {
        case ROOMTYPE_TABLE:
            return {LeaveChoice::Kind::StandUp, {}, 0, {}};
        case ROOMTYPE_NOTABLE:
            return Post(3);
        case ROOMTYPE_MATCH:
            // sign-up open: close and withdraw (flag 4 flips the sign-up, so only a player
            // signed up gets it); started: close and send the action
            if (matchStatus == 1) return Post(signedUp ? 5 : 1);
            return Post(matchStatus == 2 ? 3 : 1);
        default:
            return {};
    }
}

std::map<int, std::string> ReadPhrases(const std::string& iniFile, int maxCount) {
    std::map<int, std::string> phrases;
    // The smaller of the two counts wins: punnum 5000 with maxCount 1000 reads 1000 texts. A zero
    // or negative punnum skips the loop and gives an empty map.
    const int count = std::min(IniReadInt("pun", "punnum", iniFile), maxCount);
    for (int i = 0; i < count; ++i) {
        phrases[i] = IniReadString("pun", "pun" + std::to_string(i), iniFile);
    }
    return phrases;
}

// Builds just the bare window at its template size. The satellites and title buttons stay null
// until BuildControls, which is why the event handlers test them before use.
CGameDlg::CGameDlg(IGameDlgOwner& owner) : CSkinWindow<QDialog>(GameVariant()), m_owner(owner) {
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    SetHoverInterval(kHoverMs);
    resize(kTemplateWidth, kTemplateHeight);
    // Keys reach the module's window first; the window sees them before it does.
    qApp->installEventFilter(this);
}

CGameDlg::~CGameDlg() {
    // Taken off first, so that events sent during the teardown below no longer reach eventFilter.
    qApp->removeEventFilter(this);
    setWindowIcon(QIcon());
    // The module's window goes through the module's own destroy function, and before the
    // satellites: a callback it makes while closing still finds the panes in place. LoadModule
    // creates no window unless that function was found.
    if (m_gameWnd != nullptr && m_destroyGameWnd != nullptr) m_destroyGameWnd(m_gameWnd);
    m_gameWnd = nullptr;
    Utility::CSoundPlayer* player =
        m_owner.MainWindow() != nullptr ? m_owner.SoundPlayer() : nullptr;
    // The music group is filed under the room id, as in PlayMusic, so this stops the music of this
    // room and leaves other groups alone.
    if (player != nullptr) player->StopMusicGroup(m_roomId);
    // The owned parts are freed here, while the window is still whole. The bank, settings and
    // leave-match boxes are raw pointers to child widgets and are deleted later by the QWidget
    // base.
    m_background.reset();
    m_btnGroup.reset();
    m_screenshot.reset();
    m_strip.reset();
    m_chatPane.reset();
    m_inputLine.reset();
    m_facePicker.reset();
    m_tip.reset();
    m_playerMenu.reset();
    m_propsList.reset();
    m_bubbles.clear();
    m_bubbleAnchors.clear();
}

const char* CGameDlg::ButtonTip(int id) {
    for (const TitleButton& button : kTitleButtons) {
        if (button.id == id) return button.tip;
    }
    return "";
}

// Keeps skinDir for LoadModule and the room type for ToggleInputLine. Positions, colours and fonts
// come from one config.ini, with a section for the window and one for each kind of satellite.
void CGameDlg::BuildControls(const std::string& skinDir, int roomId) {
    m_skinFolder = skinDir;
    m_roomId = roomId;
    m_roomtype = m_owner.GetRoomInfo(roomId).roomtype;
    const std::string ini = skinDir + "config.ini";
    if (LoadBackground(skinDir + "bkg.png")) {
        // The window is one pixel larger than the picture both ways: a 1000 by 700 background
        // gives 1001 by 701.
        resize(m_background.width() + 1, m_background.height() + 1);
    }
    move(0, 0);
    PlacePopup(this, m_owner.MainWindow());

    m_title.font = GetFont(IniReadString("config", "titlefont", ini));
    m_title.colour = IniReadColor("config", "titlecolor", ini);
    // Kept as Windows DT_ text flags; paintEvent converts them with TextFlagsFromDt when it draws.
    m_title.format = static_cast<unsigned>(IniReadInt("config", "titlemode", ini));
    m_title.rect = IniReadRect("config", "titlerect", ini);

    m_screenshot = std::make_unique<CScreenShot>();
    m_screenshot->Init(m_owner.LobbySkinFolder(), m_owner.ScreenshotFolder(), kLogoAlpha);

    // Filled through a local pointer and stored at the end, so painting and hit tests, which check
    // m_btnGroup, see either no group or a complete one.
    auto group = std::make_unique<CBtnGoup>();
    group->Init(this, this, RGB(255, 255, 255), false);
    for (const TitleButton& button : kTitleButtons) {
        const QPoint at = IniReadPoint("config", button.pointKey, ini);
        group->AddButton(button.id, skinDir + button.picture, at.x(), at.y(), true, BTN_NORMAL);
    }
    m_btnGroup = std::move(group);

    m_strip = std::make_unique<CBtnDlg>(this, this);
    m_strip->BuildControls(skinDir);
    // An offset from the window's top-left corner, not a screen position. FollowWindow adds the
    // corner at each move, and the chat pane's offset works the same way.
    m_stripOffset = IniReadPoint("btndlg", "btndlgpt", ini);

    m_chatPane = std::make_unique<CGameChatDlg>(this, this);
    m_chatPane->BuildControls(skinDir, m_roomtype, m_owner.LobbySkinFolder());
    m_chatPaneOffset = IniReadPoint("chatdlg", "chatdlgpt", ini);

    m_inputLine = std::make_unique<CInputDlg>(this, this);
    // Also relative to the window's corner; ToggleInputLine shifts it to screen coordinates.
    m_inputRect = IniReadRect("inputdlg", "inputdlgrc", ini);
    m_inputLine->BuildControls(skinDir, IniReadColor("inputdlg", "bkgcolor", ini),
                               IniReadColor("inputdlg", "shadowcolor", ini));

    m_facePicker = std::make_unique<CFaceDlg>(this, this);
    m_facePicker->LoadFaces(skinDir, IniReadColor("facedlg", "bkgcolor", ini),
                            IniReadColor("facedlg", "shadowcolor", ini),
                            IniReadColor("facedlg", "cellcolor", ini),
                            IniReadColor("facedlg", "celloncolor", ini));

    m_tip = std::make_unique<CTipDlg>(this, this);
    m_tip->SetColours(IniReadColor("tipdlg", "bkgcolor", ini),
                      IniReadColor("tipdlg", "shadowcolor", ini));
    m_tip->SetFonts(GetFont(IniReadString("tipdlg", "textfont", ini)),
                    GetFont(IniReadString("tipdlg", "linefont", ini)));

    m_playerMenu = std::make_unique<CMenuDlg>(this, this);
    m_playerMenu->SetListDlgSkin(skinDir + "common\\", IniReadColor("menudlg", "bkgcolor", ini),
                                 IniReadColor("menudlg", "shadowcolor", ini),
                                 IniReadColor("menudlg", "oncolor", ini),
                                 IniReadColor("menudlg", "textcolor", ini),
                                 GetFont(IniReadString("menudlg", "textfont", ini)));
    m_propsList = std::make_unique<CCartoonListDlg>(this, this);
    m_propsList->SetListDlgSkin(skinDir + "common\\",
                                IniReadColor("cartoonlistdlg", "bkgcolor", ini),
                                IniReadColor("cartoonlistdlg", "shadowcolor", ini),
                                IniReadColor("cartoonlistdlg", "oncolor", ini),
                                IniReadColor("cartoonlistdlg", "textcolor", ini),
                                GetFont(IniReadString("cartoonlistdlg", "textfont", ini)));

    // Both hidden, over this window and freed with it.
    m_bankDlg = new CBankDlg(this);
    m_bankDlg->SetOwner(m_owner.BankOwner());
    m_bankDlg->BuildControls(skinDir, roomId);
    m_settingsDlg = new CSetDlg(this);
    m_settingsDlg->SetOwner(m_owner.AccountOwner());
    m_settingsDlg->BuildControls(skinDir);
    m_outMatch = new COutMatchDlg(&m_owner, this);
    m_outMatch->hide();
    m_outMatch->BuildControls(skinDir, roomId);
    BuildBubbles(skinDir);
}

// The icon and the phrases are optional: without them the module is still loaded. The key is
// stored first because LoadModule and TakeScreenshot read it from the member.
void CGameDlg::LoadGame(RoomInfo room) {
    m_gamekey = room.gamekey;
    // The key comes from outside: nothing under games\ is opened for a key that names more
    // than one folder.
    if (IsSingleName(m_gamekey)) {
        const std::string icon =
            FindFileNoCase(ToFsPath(GetExeDir() + "games\\" + m_gamekey + "\\pics\\taskicon.ico"));
        const QIcon taskIcon(QString::fromStdString(icon));
        // A QIcon made from a path is not null even if the file cannot be decoded, so the list of
        // available sizes is what shows that a picture was really read. Without one the window
        // keeps its present icon.
        m_hasTaskIcon = !icon.empty() && !taskIcon.availableSizes().isEmpty();
        if (m_hasTaskIcon) setWindowIcon(taskIcon);
        LoadPhrases(m_gamekey);
    }
    LoadModule(room);
}

void CGameDlg::LoadPhrases(const std::string& gamekey) {
    m_phrases = ReadPhrases(GetExeDir() + "games\\" + gamekey + "\\pun.ini", kMaxPhrases);
}

// Looks up both entry points before creating anything, then creates, initialises and places the
// module's window, in that order. On a failure both function pointers are cleared and m_gameWnd
// stays null, which the destructor and GetLeaveConfirmText allow for.
void CGameDlg::LoadModule(const RoomInfo& room) {
    void* module = GetGameModule(m_gamekey);
    const char* failure = nullptr;
    // Tested before dlsym, because on Linux a null handle is RTLD_DEFAULT: the names would be
    // looked up across the whole process instead of failing.
    if (module == nullptr) {
        failure = "游戏加载失败！";
    } else {
        m_createGameWnd = reinterpret_cast<CreateGameWndFn>(dlsym(module, kCreateGameWndName));
        m_destroyGameWnd = reinterpret_cast<DestroyGameWndFn>(dlsym(module, kDestroyGameWndName));
        if (m_createGameWnd == nullptr) {
            failure = "获取创建函数地址失败！";
        } else if (m_destroyGameWnd == nullptr) {
            failure = "获取销毁函数地址失败！";
        }
    }
    if (failure != nullptr) {
        LogFormat(LOG_ERROR, "CGameDlg::LoadGame %s: %s", m_gamekey.c_str(), failure);
        m_createGameWnd = nullptr;
        m_destroyGameWnd = nullptr;
        m_owner.ShowMsgBox(MsgBoxCode::Notice, kFaceError, MsgBoxButtons::Ok, failure);
        return;
    }
    // Passes this window twice, as the parent to create in and as the receiver of the module's
    // callbacks. A callback made during this call still finds m_gameWnd null.
    m_gameWnd = m_createGameWnd(this, this);
    // A null result ends the loading without a message box; the title buttons keep working and
    // there is no module question on closing.
    if (m_gameWnd == nullptr) return;
    m_gameWnd->Init(m_owner.UserId(), room, 0);
    // Relies on the folder stored by BuildControls; the rectangle is also kept for GameRect().
    m_gameRect = IniReadRect("config", "gamewndrc", m_skinFolder + "config.ini");
    m_gameWnd->SetRect(m_gameRect);
}

void CGameDlg::SetTitle(const std::string& text) {
    m_title.text = text;
    // Repaints the title's rectangle alone, not the whole background. The caption set next is what
    // the task bar shows.
    update(m_title.rect.ToQRect());
    setWindowTitle(QString::fromStdString(text));
}

std::string CGameDlg::GetLeaveConfirmText() {
    // An empty text has a meaning: it lets ChooseCloseAction go on to its own rules.
    return m_gameWnd != nullptr ? m_gameWnd->GetLeaveConfirmText() : std::string();
}

void CGameDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    if (!m_title.text.empty()) {
        DrawTextPlain(painter, m_title.font, m_title.rect, TextFlagsFromDt(m_title.format),
                      QString::fromStdString(m_title.text), m_title.colour);
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}

// ---- title buttons and leaving ----

void CGameDlg::OnBtnClick(int id) {
    // Reached from a mouse click, from Esc through button 1001, and from the module through
    // LeaveGame(true), so closing follows the same rules whichever way it starts.
    switch (id) {
        case kMinButton:
            showMinimized();
            break;
        case kCutButton:
            TakeScreenshot();
            break;
        case kSetButton:
            if (m_settingsDlg != nullptr) {
                // Placed again at each opening, because the game window may have moved since the
                // last one. The leave-match box and the bank do the same.
                PlacePopup(m_settingsDlg, this);
                m_settingsDlg->show();
            }
            break;
        case kCloseButton: {
            // Room and player are read afresh at the click instead of using m_roomtype, since the
            // match status and the user's status change while the room is open.
            const RoomInfo room = m_owner.GetRoomInfo(m_roomId);
            const RoomPlayerInfo self = m_owner.GetRoomPlayer(m_roomId, m_owner.UserId());
            Apply(ChooseCloseAction(GetLeaveConfirmText(), room.roomtype, room.status,
                                    self.game.status));
            break;
        }
        default:
            break;
    }
}

// Carries out a decision of ChooseCloseAction or ChooseLeaveGame. No branch destroys the window
// itself; that is left to the main window.
void CGameDlg::Apply(const LeaveChoice& choice) {
    switch (choice.kind) {
        case LeaveChoice::Kind::Ask:
            // The room id goes along so that the answer can be matched to this room.
            m_owner.ShowMsgBox(choice.code, 0, MsgBoxButtons::OkCancel, choice.text, m_roomId);
            break;
        case LeaveChoice::Kind::PostLeave:
            // Posted instead of called, so the click or module call that led here can finish
            // before the main window handles the leave. Without a main window nothing happens.
            if (QWidget* main = m_owner.MainWindow()) {
                Platform::PostMsg(main, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(m_roomId),
                                  LPARAM{choice.flags});
            }
            break;
        case LeaveChoice::Kind::StandUp:
            StandUp();
            break;
        case LeaveChoice::Kind::LeaveMatchBox:
            if (m_outMatch != nullptr) {
                PlacePopup(m_outMatch, this);
                m_outMatch->show();
            }
            break;
        case LeaveChoice::Kind::Nothing:
            break;
    }
}

// Just a request for a seat change; the window stays open.
void CGameDlg::StandUp() { m_owner.RequestChangeSeat(m_roomId, -1, -1, false, std::string()); }

std::string CGameDlg::TakeScreenshot() {
    if (!m_screenshot) return {};
    const QImage* logo = m_screenshot->Logo();
    const int w = logo != nullptr ? logo->width() : 0;
    const int h = logo != nullptr ? logo->height() : 0;
    // The position keeps the logo 50 pixels from the right and bottom edges: in a window 1000
    // wide, a logo 120 wide starts at 1000 - 120 - 50 = 830. Without a logo its size counts as 0.
    const std::string path =
        m_screenshot->Capture(m_gamekey, width() - w - 50, height() - h - 50, *this);
    // The path is announced in the chat pane if something was saved; a failed capture adds no
    // line.
    if (!path.empty()) AddColoredLine("截图已保存为:\r" + path, kScreenshotChannel);
    return path;
}

void CGameDlg::AddColoredLine(const std::string& text, int channel) {
    // Without a chat view the line is dropped, so callers need not check for the pane.
    if (m_chatPane && m_chatPane->ChatView()) {
        m_chatPane->ChatView()->AppendText(text, GetChannelColor(channel));
    }
}

// ---- mouse and keys ----

void CGameDlg::OnMouseMove(int x, int y) {
    CSkinWindow<QDialog>::OnMouseMove(x, y);  // the buttons, leave tracking, the hover wait
    // HitTest gives 0 where there is no button, so the tip goes as soon as the pointer leaves the
    // buttons, even inside the window.
    if (m_btnGroup && m_btnGroup->HitTest(x, y) == 0) HideTextTip();
}

void CGameDlg::OnMouseHover(int x, int y) {
    const int id = m_btnGroup ? m_btnGroup->HitTest(x, y) : 0;
    // The visibility test matters because m_lastHoverButton is not reset when the pointer leaves.
    // Coming back to button 1002 after its tip was hidden finds the same id but no visible tip,
    // and shows it again. While the tip is up, a repeated hover changes nothing.
    if (id == 0 || (id == m_lastHoverButton && IsTextTipVisible())) return;
    m_lastHoverButton = id;
    ShowTextTip(ButtonTip(id), this, x, y);
}

void CGameDlg::OnMouseLeave() {
    CSkinWindow<QDialog>::OnMouseLeave();
    HideTextTip();
}

// Sends typing to an open input line even when the module's window has the focus. The key is not
// consumed here; the focus change is for what follows. Esc and Enter are left out because they act
// on the window itself in keyPressEvent.
void CGameDlg::PreTranslateMessage(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return;
    if (m_inputLine && m_inputLine->isVisible() && m_inputLine->Edit() != nullptr) {
        m_inputLine->activateWindow();
        m_inputLine->Edit()->setFocus();
    }
}

bool CGameDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only these two types: the filter sees every object's events, dying ones among them.
    const QEvent::Type type = event->type();
    // isWidgetType has to come before the cast, as an application filter also sees objects that
    // are not widgets. Comparing window() with this takes in the window and its children, but not
    // separate top-level windows. Enter on the window itself is excluded, since there the pointer
    // has arrived, not left.
    if ((type == QEvent::KeyPress || (type == QEvent::Enter && watched != this)) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        if (type == QEvent::KeyPress) {
            PreTranslateMessage(static_cast<QKeyEvent*>(event));
        } else {
            // The pointer went on onto a child (the module's window): it left this window's own
            // area, and the hovered button and its tip with it.
            OnMouseLeave();
        }
    }
    return CSkinWindow<QDialog>::eventFilter(watched, event);
}

void CGameDlg::keyPressEvent(QKeyEvent* event) {
    // Handled before the base class sees it: GameVariant sets the skin's own OK key to Ignore, so
    // this is where Enter gets its effect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    CSkinWindow<QDialog>::keyPressEvent(event);  // Esc: button 1001
}

// In a match room the else branch does nothing, since ToggleInputLine returns at once there.
void CGameDlg::OnOK() {
    if (m_inputLine && m_inputLine->isVisible()) {
        m_inputLine->OnOK();
    } else {
        ToggleInputLine(false);
    }
}

void CGameDlg::ToggleInputLine(bool placeOnly, const std::string& text) {
    // Uses the room type stored by BuildControls, which also creates the input line, so a call
    // before it has no effect.
    if (m_roomtype == ROOMTYPE_MATCH || !m_inputLine) return;
    const QPoint corner = geometry().topLeft();
    // Shifts a copy by the window's corner, leaving m_inputRect relative. With the window at (100,
    // 50), a rectangle starting at (20, 500) lands at (120, 550).
    Rect target = m_inputRect;
    target.left += corner.x();
    target.right += corner.x();
    target.top += corner.y();
    target.bottom += corner.y();
    if (placeOnly) {
        // Changes the position without showing, hiding or clearing the line, so text being typed
        // survives a window move.
        m_inputLine->setGeometry(target.ToQRect());
    } else if (m_inputLine->isVisible()) {
        m_inputLine->Show(false, kInputChannel, std::string(), target);
    } else {
        m_inputLine->Show(true, kInputChannel, text, target);
    }
}

// ---- satellites follow the window ----

namespace {

// One axis of SatellitePlace: the satellite's start for a window from start, length long. It
// lies beside the window where its middle is outside it; mirrored, it keeps its distance (or its
// overlap) from the window's edge.
int SatelliteStart(int start, int length, int offset, int size, int screenStart, int screenEnd) {
    // Worked example on a screen from 0 to 1366: a window at 400, 800 long, with offset 810 and
    // size 300, gives 1210 to 1510, which does not fit. Mirrored it starts at 400 - 10 - 300 = 90
    // and ends at 390, again 10 from the window. With the window at 100 the plain 910 to 1210 fits
    // and is kept.
    const int at = start + offset;
    if (at >= screenStart && at + size <= screenEnd) return at;
    int mirrored = at;
    // Tests whether the middle, offset + size / 2, lies past the window's end. Both sides are
    // doubled to avoid losing half a pixel to integer division. The next test checks in the same
    // way for a middle before the window's start.
    if (2 * offset + size > 2 * length) {
        mirrored = start - (offset - length) - size;  // after the window: before it
    } else if (2 * offset + size < 0) {
        mirrored = start + length - (offset + size);  // before the window: after it
    }
    // If the mirrored place does not fit either, the plain one is returned, though it sticks out
    // of the screen.
    return mirrored >= screenStart && mirrored + size <= screenEnd ? mirrored : at;
}

}  // namespace

QPoint SatellitePlace(const QRect& window, QPoint offset, QSize size, const QRect& screen) {
    // The ends are computed as left + width because QRect::right() is one less; SatelliteStart
    // expects the position just past the last pixel. Each axis is decided on its own, so a
    // satellite may be mirrored sideways and not vertically.
    return QPoint(SatelliteStart(window.left(), window.width(), offset.x(), size.width(),
                                 screen.left(), screen.left() + screen.width()),
                  SatelliteStart(window.top(), window.height(), offset.y(), size.height(),
                                 screen.top(), screen.top() + screen.height()));
}

// The strip and chat pane are placed even while hidden, so they are in position when shown. The
// null tests cover a move or show that comes before BuildControls.
void CGameDlg::FollowWindow() {
    const QPoint corner = geometry().topLeft();
    // At the skin's offsets, or mirrored beside the window, as far as its screen allows.
    const QRect screenArea = screen() != nullptr ? screen()->availableGeometry() : QRect();
    auto follow = [&](QWidget* satellite, QPoint offset) {
        const QPoint at = screenArea.isEmpty()
                              ? corner + offset
                              : SatellitePlace(geometry(), offset, satellite->size(), screenArea);
        PlacePopupAt(satellite, at, this);
    };
    if (m_strip) follow(m_strip.get(), m_stripOffset);
    if (m_chatPane) follow(m_chatPane.get(), m_chatPaneOffset);
    for (auto& [key, bubble] : m_bubbles) {
        if (!bubble->isVisible()) continue;
        const auto anchor = m_bubbleAnchors.find(key);
        // A bubble without an anchor goes to the window's corner. Bubbles point at places inside
        // the window, so they are not mirrored.
        const QPoint at = corner + (anchor != m_bubbleAnchors.end() ? anchor->second : QPoint());
        bubble->Move(at.x(), at.y());
    }
}

void CGameDlg::HideSatellites() {
    if (m_strip) m_strip->hide();
    if (m_chatPane) m_chatPane->hide();
    if (m_inputLine) m_inputLine->hide();
    if (m_settingsDlg != nullptr) m_settingsDlg->hide();
    if (m_bankDlg != nullptr) m_bankDlg->hide();
    for (auto& [key, bubble] : m_bubbles) bubble->Show(false, 0, 0);
    // Emptied, not just hidden: a window shown again starts with no players listed until the rows
    // are added again.
    if (m_chatPane && m_chatPane->PlayerList()) m_chatPane->PlayerList()->Clear();
}

void CGameDlg::showEvent(QShowEvent* event) {
    CSkinWindow<QDialog>::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window.
    // The satellites were left in place then and need no new placing.
    if (!event->spontaneous()) FollowWindow();
}

void CGameDlg::hideEvent(QHideEvent* event) {
    CSkinWindow<QDialog>::hideEvent(event);
    // A minimised window is not hidden: its satellites stay where they are.
    if (!event->spontaneous()) HideSatellites();
}

void CGameDlg::moveEvent(QMoveEvent* event) {
    CSkinWindow<QDialog>::moveEvent(event);
    FollowWindow();
    // The input line is not part of FollowWindow because it has a whole rectangle instead of an
    // offset. A closed line is skipped, as it gets its rectangle on opening.
    if (m_inputLine && m_inputLine->isVisible()) ToggleInputLine(true);
}

void CGameDlg::ShowNormalWindow() {
    // Tested first because Qt still reports a minimised window as visible, so the isVisible test
    // alone would leave it minimised.
    if (isMinimized()) {
        showNormal();
    } else if (!isVisible()) {
        show();
    }
}

// ---- the module's calls ----

void CGameDlg::SendGameReady() {
    if (m_owner.MainWindow() != nullptr) m_owner.SendGameReady(m_roomId);
}

// Despite its name, force does not skip the questions: it runs the close button's rules, which ask
// the module for its text and may show a box. With false the rules of ChooseLeaveGame apply,
// without a question.
void CGameDlg::LeaveGame(bool force) {
    if (force) {
        OnBtnClick(kCloseButton);
        return;
    }
    const RoomInfo room = m_owner.GetRoomInfo(m_roomId);
    Apply(ChooseLeaveGame(room.roomtype, room.status, room.bsignup));
}

void CGameDlg::SendPlayerReady() {
    if (m_owner.MainWindow() != nullptr) m_owner.RequestPlayerState(m_roomId, 3);
}

// An oversized or malformed block is logged and dropped whole; the module gets no result back. A
// length of 0 is accepted even with null data.
void CGameDlg::SendGameData(int32_t length, const void* data) {
    if (m_owner.MainWindow() == nullptr) return;
    // A cut block would reach the game server as a different, corrupt game message.
    if (length < 0 || length > kMaxGameData || (length > 0 && data == nullptr)) {
        LogFormat(LOG_ERROR, "CGameDlg::SendGameData refused %d bytes for room %d", length,
                  m_roomId);
        return;
    }
    m_owner.RequestGameMsg(m_roomId, length, data);
}

void CGameDlg::PlaySound(const std::string& file) {
    if (m_owner.MainWindow() == nullptr) return;
    if (Utility::CSoundPlayer* player = m_owner.SoundPlayer()) player->PlaySoundOnce(file);
}

void CGameDlg::PlayMusic(const std::vector<std::string>& files) {
    if (m_owner.MainWindow() == nullptr) return;
    if (Utility::CSoundPlayer* player = m_owner.SoundPlayer()) {
        // Filed under the room id, which is how the destructor finds and stops it.
        player->PlayMusicGroup(m_roomId, files);
    }
}

void CGameDlg::FlashWindow() {
    // An active window needs no attention call, so the request is ignored then.
    if (!isActiveWindow()) QApplication::alert(this);
}

void CGameDlg::ShowButtonStrip(bool show) {
    if (!m_strip) return;
    // Comes before the strip is changed, for hiding as well as showing. Showing a hidden window
    // runs FollowWindow, so the strip is in position before it appears.
    ShowNormalWindow();
    m_strip->setVisible(show);
}

void CGameDlg::ShowChatPane(bool show, int32_t tab) {
    if (m_strip && m_strip->Buttons()) {
        // The two strip buttons trade places: while the pane is shown the closing one is visible,
        // otherwise the opening one.
        m_strip->Buttons()->ShowButton(CBtnDlg::kCloseInfo, show);
        m_strip->Buttons()->ShowButton(CBtnDlg::kOpenInfo, !show);
    }
    if (!m_chatPane) return;
    ShowNormalWindow();
    m_chatPane->setVisible(show);
    // Picks a tab as if its button had been clicked, so the tab ids must run on from kChatTab
    // without gaps. A value outside 0 to 4, such as -1, keeps the current tab.
    if (tab >= 0 && tab <= 4) m_chatPane->OnBtnClick(CGameChatDlg::kChatTab + tab);
}

void CGameDlg::AddChatText(std::string text, COLORREF colour) {
    if (m_chatPane && m_chatPane->ChatView()) m_chatPane->ChatView()->AppendText(text, colour);
}

void CGameDlg::ShowBank(bool show) {
    if (m_bankDlg == nullptr) return;
    if (show) {
        PlacePopup(m_bankDlg, this);
        m_bankDlg->show();
    } else {
        m_bankDlg->hide();
    }
}

// Several messages carry a pointer in wParam or lParam. It is read during this call and not freed
// here, so the sender has to keep the object alive until the call returns. Null pointers are
// skipped, and the result is 0 for handled and unknown messages alike.
LRESULT CGameDlg::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    switch (id) {
        case WM_LOBBY_CHATINPUT:
            if (wParam != 0) {
                OnChatInput(*reinterpret_cast<const std::string*>(wParam),
                            static_cast<int>(lParam));
            }
            break;
        case WM_TIPLINK_NUMBER:
            OnPhraseChosen(static_cast<int>(wParam), static_cast<int>(lParam));
            break;
        case WM_GAMEBTNCMD:
            OnStripCommand(static_cast<int>(wParam));
            break;
        case WM_LOBBY_PLAYERMENU:
            if (lParam != 0) {
                const auto* choice = reinterpret_cast<const PlayerMenuChoice*>(lParam);
                OnPlayerMenu(choice->Context64(), choice->id);
            }
            break;
        case WM_LOBBY_FACE:
            OnFace(static_cast<int>(wParam));
            break;
        case WM_PLAYERLISTNOTIFY:
            if (wParam != 0) {
                OnPlayerListNotify(*reinterpret_cast<const int64_t*>(wParam),
                                   static_cast<int>(lParam));
            }
            break;
        case WM_GAMEUSEPROP:
            if (lParam != 0) {
                const auto* choice = reinterpret_cast<const PropUseChoice*>(lParam);
                OnUseProp(choice->targetId, choice->propId);
            }
            break;
        default:
            break;
    }
    return 0;
}
