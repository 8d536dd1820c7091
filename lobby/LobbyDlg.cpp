#include "lobby/LobbyDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <chrono>

#include "account/BankWnd.h"
#include "account/LoginDlg.h"
#include "account/PlayerDataWnd.h"
#include "account/RegisterDlg.h"
#include "account/SwitchDlg.h"
#include "base/LogThread.h"
#include "lobby/LobbyApp.h"
#include "lobby/MsgboxPool.h"
#include "lobby/SkinPath.h"
#include "net/LobbyNet.h"
#include "net/NetMsgDispatcher.h"
#include "room/FaceDlg.h"
#include "room/InputDlg.h"
#include "room/PsdDlg.h"
#include "service/BagDlg.h"
#include "service/DownFile.h"
#include "service/ShopDlg.h"
#include "skin/Displayed.h"
#include "skin/MenuDlg.h"
#include "skin/Msgbox.h"
#include "skin/TextTipDlg.h"
#include "skin/WaitDlg.h"
#include "util/Font.h"
#include "util/GuardMain.h"
#include "util/Path.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"
#include "util/SoundPlayer.h"
#include "util/TimeUtil.h"

std::atomic<CLobbyDlg*> g_lobbyDlg{nullptr};

namespace {

SkinVariant MainWindowVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;  // the window's own rule: y < 31
    variant.ok = SkinVariant::OkKey::Ignore;
    variant.cancel = SkinVariant::CancelKey::Ignore;
    variant.taskBarEntry = true;
    return variant;
}

}  // namespace

CLobbyDlg::CLobbyDlg(QWidget* parent)
    : CSkinWindow<QDialog>(MainWindowVariant(), parent),
      m_nowMs([] { return GetNowMs(); }),
      m_steadyMs([] {
          return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
      }),
      m_timers(this, [this](int id) { OnTimer(id); }),
      m_msgboxPool(std::make_unique<CMsgboxPool>(this)) {
    m_msgBoxTarget = m_msgboxPool.get();
    SetHoverInterval(kTipHoverMs);
    Rooms();
}

CLobbyDlg::~CLobbyDlg() {
    // A window dropped without its OnDestroy must still close the send gate before its network
    // threads are joined: one of them may be blocked in a send to this window.
    if (!m_destroyed && QCoreApplication::instance() != nullptr) OnDestroy();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    CLobbyDlg* self = this;
    g_lobbyDlg.compare_exchange_strong(self, nullptr);
}

int CLobbyDlg::DoModal() {
    OnInitDialog();
    // Modal to nothing: the boxes, the game windows and the other top-level windows of the
    // lobby take input while this one runs (QDialog::exec would block them all, application-
    // modal). The loop is the application's own, so that QApplication::quit() ends it too; a
    // window closed on the way never ends it.
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QEventLoop nested;  // when a loop already runs, done() ends this one alone
    const bool ownLoop = QThread::currentThread()->loopLevel() == 0;
    const QMetaObject::Connection ended =
        connect(this, &QDialog::finished, this, [&nested, ownLoop](int result) {
            if (ownLoop) {
                QCoreApplication::exit(result);
            } else {
                nested.exit(result);
            }
        });
    setResult(0);
    show();
    const int result = ownLoop ? QCoreApplication::exec() : nested.exec();
    disconnect(ended);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    OnDestroy();
    return result;
}

void CLobbyDlg::SetGuard(CGuardMain* guard) {
    m_guard = guard;
    if (m_guard != nullptr) m_guard->SetSubDir("LobbyDump");
}

void CLobbyDlg::SetMsgBoxTarget(IMsgBoxTarget* target) {
    m_msgBoxTarget = target != nullptr ? target : m_msgboxPool.get();
}

bool CLobbyDlg::OnInitDialog() {
    // The icon comes from the skin (InitPaths); the cursors are Qt's own. A key typed anywhere
    // passes PreTranslateMessage first.
    QCoreApplication::instance()->installEventFilter(this);
    g_lobbyDlg.store(this);
    InitPaths();
    // Without a count-down: the download runs off this thread and may outlast any; the box
    // hides once the lobby's own version is checked.
    CreateWaitDlg();
    if (m_waitDlg) m_waitDlg->ShowWaitDlg("正在选择最优网络线路...", 0);
    if (!DownloadConfig()) CLobbyApp::SystemBox("下载配置失败，请检测您的网络");
    // Invisible in size until the lobby login succeeds.
    InitWindow();
    setGeometry(0, 0, 0, 0);
    // Every sub-window from its skin folder, the sound player last.
    CreateSubWindows();
    // The network and the connector's first task; the download thread comes with its
    // concern.
    InitNet();
    InitDownFile();
    ConnectAuthSvr();
    const bool outOfDate = CheckLobbyUpdate(m_lobbyVersion);
    if (m_waitDlg) m_waitDlg->Hide();
    // Nothing more starts until the lobby is updated.
    if (outOfDate) {
        ShowUpdateDlg();
        return true;
    }
    // A skin package chosen before the last exit comes first, else the login window shows.
    const std::string setLock = GetExeDir() + "set.lock";
    const PendingPackage package = FindPendingPackage(IniReadString("lobby", "temppath", setLock),
                                                      IniReadString("lobby", "respath", setLock));
    // A waiting package without a folder name has nothing to fetch: the login comes at once.
    m_packagePending = package.pending && !package.name.empty();
    if (m_packagePending) {
        Platform::SendMsg(this, WM_LOBBY_UPDATEPACKAGE,
                          reinterpret_cast<WPARAM>(package.name.c_str()), 0);
    } else if (m_loginDlg) {
        m_loginDlg->show();
    }
    // The login window's advert.
    m_timers.SetTimer(IDT_LOBBY_SHOWADVERT, 200);
    return true;
}

void CLobbyDlg::InitSound() {
    // The process's player, both switches off. It loads the audio libraries and opens the one
    // audio device of the process, kept to its end, when it first has something to play.
    m_soundPlayer = &Utility::CSoundPlayer::Global();
    m_soundPlayer->SetEffectsOn(false);
    m_soundPlayer->EnableMusic(false);
}

LRESULT CLobbyDlg::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    // The windows a message may reach exist first; a link's state reaches the login window and
    // the boxes alone, which the login window's start-up made.
    if (id != WM_LOBBY_LINKSTATE && id != WM_LOBBY_CONNECTDONE) CompleteStartup();
    switch (id) {
        case WM_LOBBY_NETMSG:
            return OnMsg(wParam, lParam);
        case WM_LOBBY_LINKSTATE:
            return OnLinkState(wParam, lParam);
        case WM_LOBBY_LOGIN:
            return OnLoginCmd(wParam, lParam);
        case WM_LOBBY_MSGBOXRESULT:
            if (lParam != 0) {
                OnMsgBoxResult(static_cast<int>(wParam),
                               *reinterpret_cast<const MsgboxContext*>(lParam));
            }
            return 0;
        case WM_LOBBY_CHATINPUT:
            // The chat line hands its text (UTF-8) during the send, hidden; it stays open for
            // the next line while the room shows.
            if (wParam != 0) {
                OnChatInput(*reinterpret_cast<const std::string*>(wParam),
                            static_cast<int>(lParam));
            }
            UpdateChatLine();
            return 0;
        case WM_LOBBY_USEPROP:
            OnUseProp(static_cast<int>(wParam));
            return 0;
        case WM_LOBBY_QUIT:
            OnQuit();
            return 0;
        case WM_LOBBY_UPDATEPACKAGE:
            if (wParam != 0) OnUpdatePackage(reinterpret_cast<const char*>(wParam));
            return 0;
        case WM_LOBBY_SEATPSD:
            if (wParam != 0) OnSeatPsd(*reinterpret_cast<const SeatRequest*>(wParam));
            return 0;
        case WM_LOBBY_LEAVEROOM:
            OnLeaveRoom(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_LOBBY_ROOMINFO:
            OnRoomInfo();
            return 0;
        case WM_LOBBY_DOWNFILEDONE:
            OnDownFileDone(wParam, lParam);
            return 0;
        case WM_LOBBY_FACE:
            OnFace(static_cast<int>(wParam));
            return 0;
        case WM_LOBBY_PLAYERMENU:
            return OnPlayerMenuMsg(lParam);
        case WM_LOBBY_CONNECTDONE:
            if (m_net && lParam != 0) {
                m_net->OnConnectDone(*reinterpret_cast<const ConnectResult*>(lParam));
            }
            return 0;
        default:
            break;
    }
    return 0;
}

bool CLobbyDlg::PreTranslateMessage(QWidget* target, QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return false;
    // Keys typed into the main window only: a pop-up's own field (a password, a game window's
    // line) keeps what is typed into it.
    if (m_chatEdit == nullptr || target->window() != this || m_chatEdit->window() == this) {
        return false;
    }
    // A line closed with Esc opens again while a room shows.
    if (m_inputDlg != nullptr && m_chatEdit == m_inputDlg->Edit() && !m_inputDlg->isVisible()) {
        UpdateChatLine();
    }
    QWidget* line = m_chatEdit->window();
    if (!line->isVisible()) return false;
    line->activateWindow();
    m_chatEdit->setFocus(Qt::OtherFocusReason);
    // The key that moved the focus is the line's first: nothing typed is lost.
    QKeyEvent moved(event->type(), event->key(), event->modifiers(), event->text(),
                    event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(m_chatEdit, &moved);
    return true;
}

bool CLobbyDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        if (PreTranslateMessage(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    WatchChatLineViews(watched, event->type());
    return CSkinWindow<QDialog>::eventFilter(watched, event);
}

void CLobbyDlg::closeEvent(QCloseEvent* event) {
    // Closing is the close button's business (its concern), never the system's.
    event->ignore();
}

void CLobbyDlg::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    m_pendingCreators.clear();
    QCoreApplication::instance()->removeEventFilter(this);
    m_timers.KillAll();
    // First the gate of cross-thread sends, so that no thread stays blocked in a send to
    // this window; then the threads that call into it, the pool, and the log writer.
    Platform::CloseSendGate();
    StopDownFile();
    if (m_net) m_net->Stop();
    StopLog();
    // The game windows first: they still reach into this window.
    if (m_roomState) m_roomState->DestroyGameDlgs();
    m_roomStore.ClearGameClasses();
    // The images and what draws them, the sub-windows, the tip, the wait window, the boxes.
    m_background.reset();
    m_logo.reset();
    m_vipImage.reset();
    m_btnGroup.reset();
    DestroySubWindows();
    // The caches of fonts and pictures.
    m_headImage = nullptr;
    for (SkinTextItem& item : m_texts) item.font = nullptr;
    FreeFonts();
    FreePointFonts();
    FreeHeadImages();
    FreePropImages();
    CLobbyDlg* self = this;
    g_lobbyDlg.compare_exchange_strong(self, nullptr);
}

int64_t CLobbyDlg::NowSeconds() const { return m_nowMs() / 1000; }
