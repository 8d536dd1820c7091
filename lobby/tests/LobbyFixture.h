// What the main-window tests share: a program directory with the generated default skin, a
// skin of known flat colours, a recorder of message boxes, and the main window with its
// protected handlers opened up and its own messages recorded.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MsgBoxTarget.h"
#include "platform/WindowMessage.h"
#include "skin/WaitDlg.h"
#include "testing/ProgramDir.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/Color.h"
#include "util/Font.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"

namespace LobbyTest {

struct RecordedBox {
    MsgBoxCode code;
    int face;
    MsgBoxButtons buttons;
    std::string text;
    int param;
    std::string extra;
};

// Records every question; with a forward target (the main window's own boxes) it shows them
// there too, so that a test reads what was asked and the player answers it on the screen.
class MsgBoxRecorder : public IMsgBoxTarget {
  public:
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& extra) override {
        boxes.push_back({code, face, buttons, text, param, extra});
        if (forward != nullptr) forward->ShowMsgBox(code, face, buttons, text, param, extra);
    }
    bool Has(const std::string& text) const {
        for (const RecordedBox& box : boxes) {
            if (box.text == text) return true;
        }
        return false;
    }
    // The boxes without the failed start-up link's notice, which may come at any time.
    std::vector<RecordedBox> WithoutNetworkNotice() const {
        std::vector<RecordedBox> out;
        for (const RecordedBox& box : boxes) {
            if (box.text != "请检测网络是否异常！") out.push_back(box);
        }
        return out;
    }
    std::vector<RecordedBox> boxes;
    IMsgBoxTarget* forward = nullptr;
};

struct RecordedMessage {
    UINT id;
    WPARAM wParam;
    std::string text;  // WM_LOBBY_UPDATEPACKAGE: the package name
};

class TestLobbyDlg : public CLobbyDlg {
  public:
    using CLobbyDlg::OnTimer;

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        RecordedMessage message{id, wParam, {}};
        if (id == WM_LOBBY_UPDATEPACKAGE && wParam != 0) {
            message.text = reinterpret_cast<const char*>(wParam);
        }
        messages.push_back(message);
        return CLobbyDlg::OnMessage(id, wParam, lParam);
    }
    int Count(UINT id) const {
        int n = 0;
        for (const RecordedMessage& m : messages) n += m.id == id ? 1 : 0;
        return n;
    }
    void StartDrag() override { ++drags; }
    // Posts a message of no meaning and handles events until it has come: what was posted to
    // the window before it (what a click or an answer left for later) has been handled then.
    bool HandlePosted() {
        const int before = Count(kNoMeaning);
        Platform::PostMsg(this, kNoMeaning, 0, 0);
        return QTest::qWaitFor([&] { return Count(kNoMeaning) > before; }, 5000);
    }
    static constexpr UINT kNoMeaning = WM_USER + 0x7FFF;

    std::vector<RecordedMessage> messages;
    int drags = 0;
};

// The main window with its leave posts recorded and kept from closing the room.
class LeaveRecorder : public TestLobbyDlg {
  public:
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id != WM_LOBBY_LEAVEROOM) return TestLobbyDlg::OnMessage(id, wParam, lParam);
        leaves.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    std::vector<std::pair<int, int>> leaves;
};

// Colours of the test skin.
inline const QColor kBackground(10, 20, 30);
inline const QColor kLogo(200, 30, 30);
// The member badge: 3 levels x (valid, expired), 30 x 20 each.
inline QColor VipCell(int level, bool expired) {
    return QColor(40 + 60 * level, expired ? 50 : 200, 90);
}

inline void WriteFlat(const std::string& path, int w, int h, const QColor& colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    image.save(QString::fromStdString(path), "PNG");
}

// A skin folder of known colours below the program directory: name\lobby\bkg.png,
// name\common\logo.png, with withVip name\common\vipa.png, and name\lobby\config.ini.
inline void WriteTestSkin(const ProgramDir& home, const std::string& name, bool withVip,
                          const std::string& config) {
    const std::string root = home.File(name) + "/";
    WriteFlat(root + "lobby/bkg.png", 1023, 737, kBackground);
    WriteFlat(root + "common/logo.png", 40, 20, kLogo);
    if (withVip) {
        QImage vip(90, 40, QImage::Format_ARGB32);
        QPainter painter(&vip);
        for (int level = 0; level < 3; ++level) {
            for (int row = 0; row < 2; ++row) {
                painter.fillRect(level * 30, row * 20, 30, 20, VipCell(level, row == 1));
            }
        }
        painter.end();
        vip.save(QString::fromStdString(root + "common/vipa.png"), "PNG");
    }
    home.Write(name + "/lobby/config.ini", Utf8ToAnsi(config));
}

class LobbyDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A window of the last test may have closed the gate on its way out.
        Platform::OpenSendGate();
        ASSERT_TRUE(home.CopyDefaultSkin());
        FreeHeadImages();
        CLobbyApp::SetSystemBox(
            [this](const std::string& text, bool /*error*/) { systemBoxes.push_back(text); });
    }
    void TearDown() override {
        CLobbyApp::SetSystemBox({});
        Platform::OpenSendGate();
        FreeHeadImages();
    }

    ProgramDir home;
    std::vector<std::string> systemBoxes;
};

// svr.ini naming one lobby server on the loopback port and the authentication server on
// authPort (by default one that answers nothing).
inline void WriteOneLobbyServer(const ProgramDir& home, uint16_t port, uint16_t authPort = 1) {
    home.Write("svr.ini", "[authsvr]\r\nadress=127.0.0.1:" + std::to_string(authPort) +
                              "\r\n[lobbysvr]\r\nlobbynum=1\r\nadress0=127.0.0.1:" +
                              std::to_string(port) + "\r\n");
}

// The wait window as the screen shows it now (saved when the test has failed), and how many of
// its pixels have the text colour of the skin's wait window.
inline int WaitTextInk(const ProgramDir& home) {
    Testing::Settle();
    const QImage screen = Testing::ScreenImage(theWaitDlg);
    Testing::SaveScreenIfFailed(theWaitDlg);
    const QColor text =
        ToQColor(IniReadColor("config", "textcolor", home.File("resource/wait/config.ini")));
    int inked = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) inked += screen.pixelColor(x, y) == text;
    }
    return inked;
}

}  // namespace LobbyTest
