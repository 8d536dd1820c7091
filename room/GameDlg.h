// CGameDlg: the window of one entered room. A frameless, skinned top-level window with its own
// task-bar entry that hosts the room's game module (room/GameModule.h): it loads the module,
// lets it create its window inside, and serves its callbacks. It draws its background, title
// and four title buttons (close, minimise, screenshot, settings); beside it float its
// satellites (button strip, chat pane, chat input line, face picker, tip, player menu, props
// list), which follow it when it moves and hide with it.
//
// The main window makes one per entered room (BuildControls, LoadGame, SetTitle, in that
// order) and destroys it with the room; what the window needs of the main window goes through
// IGameDlgOwner. User-interface thread only.
#pragma once

#include <QDialog>
#include <QPoint>
#include <map>
#include <memory>
#include <string>

#include "data/RoomInfo.h"
#include "platform/WindowMessage.h"
#include "room/GameChatRules.h"
#include "room/GameModule.h"
#include "skin/MsgBoxCodes.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Rect.h"

class CBankDlg;
class CBtnDlg;
class CBubbleDlg;
class CCartoonListDlg;
class CFaceDlg;
class CGameChatDlg;
class CInputDlg;
class CMenuDlg;
class COutMatchDlg;
class CScreenShot;
class CSetDlg;
class CTipDlg;
class IGameDlgOwner;

// What closing the window, or the module's LeaveGame, does.
struct LeaveChoice {
    enum class Kind {
        Nothing,
        Ask,            // the main window's box, which answers it: code, text, OK and Cancel
        PostLeave,      // WM_LOBBY_LEAVEROOM with flags
        StandUp,        // seat change to table -1, seat -1
        LeaveMatchBox,  // the leave-match confirmation box
    };
    Kind kind = Kind::Nothing;
    MsgBoxCode code{};
    int flags = 0;
    std::string text;
    friend bool operator==(const LeaveChoice&, const LeaveChoice&) = default;
};

// The close button's rules, the first that applies: the module's question; a match room
// (ended: close, else the leave-match box); the user busy (the standard question); a table
// room stands up; a room without tables sends the player action.
LeaveChoice ChooseCloseAction(const std::string& question, int roomtype, int matchStatus,
                              int userStatus);
// The module's LeaveGame(false): by the room's type (and a match room's status and sign-up).
LeaveChoice ChooseLeaveGame(int roomtype, int matchStatus, bool signedUp);
// The quick chat phrases of a pun.ini: [pun] punnum texts under "pun<i>", i from 0 (a missing
// key is an empty text); at most maxCount of them.
std::map<int, std::string> ReadPhrases(const std::string& iniFile, int maxCount);
// The question asked when the user leaves while playing.
extern const char kPlayingLeaveText[];
// The top-left corner of a satellite of size that follows the game window at offset from its
// corner: there, unless that leaves the screen where the satellite lies beside the window (the
// chat pane right of it, the strip below); then on the window's other side at the same distance,
// if it fits there. The caller keeps the result inside the screen.
QPoint SatellitePlace(const QRect& window, QPoint offset, QSize size, const QRect& screen);

class CGameDlg : public CSkinWindow<QDialog>,
                 public Platform::IMsgReceiver,
                 public IGameWndCallback {
  public:
    enum Button { kCloseButton = 1001, kMinButton = 1002, kCutButton = 1003, kSetButton = 1004 };
    static constexpr int kHoverMs = 200;
    static constexpr int kTemplateWidth = 800;  // the size kept without a background
    static constexpr int kTemplateHeight = 600;
    static constexpr int kLogoAlpha = 80;
    static constexpr int kScreenshotChannel = 7;
    // A count from the file is no reason to read a billion keys.
    static constexpr int kMaxPhrases = 1000;

    // owner is the main window's side (kept by reference for the window's whole life).
    explicit CGameDlg(IGameDlgOwner& owner);
    ~CGameDlg() override;

    // Once: the skin folder games\<gamekey>\dlg\ (ending in a separator), the room; builds the
    // title, the buttons and every satellite, all hidden.
    void BuildControls(const std::string& skinDir, int roomId);
    // Keeps the gamekey, sets the task icon and loads the module: CreateGameWnd, then Init and
    // SetRect. A failure is told in the main window's message box; the window stays usable.
    void LoadGame(RoomInfo room);
    // The quick chat phrases of games\<gamekey>\pun.ini: [pun] punnum texts "pun<i>" (at
    // most kMaxPhrases).
    void LoadPhrases(const std::string& gamekey);
    const std::map<int, std::string>& Phrases() const { return m_phrases; }
    // The title text and the window's caption.
    void SetTitle(const std::string& text);
    // The module's question before leaving; "" without a module.
    std::string GetLeaveConfirmText();
    // Opens the input line (placeOnly false) when closed, closes it when open; placeOnly only
    // moves an open line. Not in match rooms.
    void ToggleInputLine(bool placeOnly, const std::string& text = {});
    // Enter: sends the open input line, or opens it.
    void OnOK();

    // A chat line for this window: the pane's line of its kind, a phrase's sound, a bubble
    // over the sender's seat, and kind 12 for the module. secondId is not used.
    void OnChatMsg(int kind, const std::string& name, int number, const std::string& text,
                   int64_t senderId, int64_t secondId);
    // The bubble filed under a seat position, shown at the window's corner plus its anchor.
    // An unknown position shows nothing.
    void ShowBubble(int position, const std::string& text);
    CBubbleDlg* Bubble(int position) const;
    // The input line's text: refused above 60 GBK bytes and by the flood gate, else sent.
    void OnChatInput(const std::string& text, int kind);
    // A phrase from the phrase list: the flood gate, then its text with the voice's number.
    void OnPhraseChosen(int kind, int number);
    // A face from the picker: "[:<n>]" at the end of the input line, opening it.
    void OnFace(int face);
    // A button of the button strip: show or hide the chat pane, open or close the input line,
    // show or hide the face picker, empty the chat view.
    void OnStripCommand(int id);
    // A player menu command on a target: friends and the blacklist are not there yet; 5
    // kicks the target from the table when the user's VIP level allows it.
    void OnPlayerMenu(int64_t target, int command);
    // The phrase list in the tip window, its bottom-right corner at the screen point (x, y);
    // nothing without phrases.
    void ShowPhraseList(int x, int y);
    // A notice of the chat pane's player list about a row (the player's user id): the kick
    // menu, the nickname into the input line, the player card and its hiding.
    void OnPlayerListNotify(int64_t key, int code);
    // The player card in the tip window, left of the chat pane.
    void ShowPlayerTip(const RoomPlayerInfo& player);
    // A prop chosen in the props list: used on the target, or on nobody for props 4, 5, 6.
    void OnUseProp(int64_t target, int propId);
    // The flood gate's clock (tests inject one).
    void SetChatClock(CChatGate::Clock clock) { m_chatGate = CChatGate(std::move(clock)); }
    QPoint BubbleAnchor(int position) const;

    void OnBtnClick(int id) override;
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    // IGameWndCallback: the module's calls.
    void SendGameReady() override;
    void LeaveGame(bool force) override;
    void SendPlayerReady() override;
    void SendGameData(int32_t length, const void* data) override;
    void PlaySound(const std::string& file) override;
    void PlayMusic(const std::vector<std::string>& files) override;
    void FlashWindow() override;
    void ShowButtonStrip(bool show) override;
    void ShowChatPane(bool show, int32_t tab) override;
    void AddChatText(std::string text, COLORREF colour) override;
    void ShowPropMenu(int64_t targetUserId, int32_t unused) override;
    void ShowBank(bool show) override;

    // What the main window's handlers and tests read.
    IGameWnd* GameWnd() const { return m_gameWnd; }
    int RoomId() const { return m_roomId; }
    const std::string& GameKey() const { return m_gamekey; }
    const std::string& Title() const { return m_title.text; }
    const Rect& GameRect() const { return m_gameRect; }
    QPoint StripOffset() const { return m_stripOffset; }
    QPoint ChatPaneOffset() const { return m_chatPaneOffset; }
    const Rect& InputRect() const { return m_inputRect; }
    bool HasTaskIcon() const { return m_hasTaskIcon; }
    CBtnDlg* Strip() const { return m_strip.get(); }
    CGameChatDlg* ChatPane() const { return m_chatPane.get(); }
    CInputDlg* InputLine() const { return m_inputLine.get(); }
    CFaceDlg* FacePicker() const { return m_facePicker.get(); }
    CTipDlg* Tip() const { return m_tip.get(); }
    CMenuDlg* PlayerMenu() const { return m_playerMenu.get(); }
    CCartoonListDlg* PropsList() const { return m_propsList.get(); }
    CSetDlg* SettingsDlg() const { return m_settingsDlg; }
    CBankDlg* BankDlg() const { return m_bankDlg; }
    COutMatchDlg* OutMatchDlg() const { return m_outMatch; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    int LastHoverButton() const { return m_lastHoverButton; }
    // The text tip of a title button; "" for other ids.
    static const char* ButtonTip(int id);
    // Takes a screenshot; the saved file's path, "" when none was saved.
    std::string TakeScreenshot();
    CScreenShot* ScreenShot() const { return m_screenshot.get(); }

    // The shared handlers need a folder only; a game's skin does not switch while its room
    // is open.
    void BuildControls(const std::string& skinDir) override { BuildControls(skinDir, m_roomId); }
    void ReloadSkin(const std::string& /*skinDir*/) override {}

  protected:
    void OnMouseMove(int x, int y) override;
    void OnMouseHover(int x, int y) override;
    void OnMouseLeave() override;
    // The background, the title, then the buttons.
    void paintEvent(QPaintEvent* event) override;

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A key pressed in the window or the module's window, before it is handled.
    void PreTranslateMessage(QKeyEvent* event);
    void LoadModule(const RoomInfo& room);
    void FollowWindow();
    void HideSatellites();
    void ShowNormalWindow();
    void Apply(const LeaveChoice& choice);
    void StandUp();
    void AddColoredLine(const std::string& text, int channel);
    // The [bubble] bubbles of the skin, one per seat position.
    void BuildBubbles(const std::string& skinDir);

    IGameDlgOwner& m_owner;
    bool m_hasTaskIcon = false;
    TipTextItem m_title;
    int m_roomId = 0;
    int m_roomtype = 2;
    std::unique_ptr<CScreenShot> m_screenshot;
    std::unique_ptr<CBtnDlg> m_strip;
    QPoint m_stripOffset;
    std::unique_ptr<CGameChatDlg> m_chatPane;
    COutMatchDlg* m_outMatch = nullptr;  // the leave-match box, a child of the window
    QPoint m_chatPaneOffset;
    Rect m_inputRect;
    std::unique_ptr<CInputDlg> m_inputLine;
    std::unique_ptr<CFaceDlg> m_facePicker;
    std::unique_ptr<CTipDlg> m_tip;
    std::unique_ptr<CMenuDlg> m_playerMenu;
    std::unique_ptr<CCartoonListDlg> m_propsList;
    CSetDlg* m_settingsDlg = nullptr;  // children of the window
    CBankDlg* m_bankDlg = nullptr;
    std::map<int, std::unique_ptr<CBubbleDlg>> m_bubbles;
    std::map<int, QPoint> m_bubbleAnchors;
    int m_lastHoverButton = 0;
    std::string m_gamekey;
    std::map<int, std::string> m_phrases;
    CChatGate m_chatGate;
    CreateGameWndFn m_createGameWnd = nullptr;
    DestroyGameWndFn m_destroyGameWnd = nullptr;
    IGameWnd* m_gameWnd = nullptr;
    Rect m_gameRect;
};
