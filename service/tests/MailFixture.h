// What the mail page's tests share: the main window started offscreen in a program directory
// with the default skin and the empty mail page, the lobby server's stand-in on loopback, a
// recording message box, the page's badge, and helpers that fill the store, click rows and
// read the mark-mail requests the server received.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBrowser>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/MailBox.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "service/MailBodyView.h"
#include "service/MailWnd.h"
#include "skin/IBtnGroup.h"
#include "skin/ICheckGroup.h"
#include "skin/TipDlg.h"
#include "skin/tests/ButtonInput.h"
#include "skin/tests/WidgetInput.h"
#include "testing/HttpHost.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/SkinIni.h"

namespace MailTest {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;
using NetTest::MessagesOf;
using NetTest::PumpUntil;

inline constexpr int kAreaId = 3;
inline constexpr int kUser = 1001;

inline MailInfo Mail(int id, int read = 0, int itemCount = 0) {
    MailInfo mail;
    mail.id = id;
    mail.title = "邮件" + std::to_string(id);
    mail.sender = "系统";
    mail.time = 1700000000;
    mail.read = read;
    mail.itemCount = itemCount;
    for (int i = 0; i < itemCount; ++i) mail.items[static_cast<size_t>(i)] = {200 + i, 3};
    return mail;
}

class MailPageTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyTest::LobbyDlgTest::SetUp();
        const std::string built = std::string(std::getenv("LOBBY_BINARY_DIR")) + "/mail/0.html";
        std::filesystem::create_directories(home.File("mail"));
        std::filesystem::copy_file(built, home.File("mail/0.html"));
        ASSERT_TRUE(lobby.Listen());
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port());
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        mail = dlg.MailWnd();
        ASSERT_NE(mail, nullptr);
        mail->SetBadgeSink([this](int unread) { badges.push_back(unread); });
        SelfPlayerInfo& self = dlg.Self();
        self.areaId = kAreaId;
        self.userNumber = kUser;
        self.account = "tester";
        // The main screen, as after the login.
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
    }
    void TearDown() override {
        // Closes the gate of cross-thread sends before the network stops: a client may be
        // blocked in a send to this thread.
        dlg.OnDestroy();
        LobbyTest::LobbyDlgTest::TearDown();
    }
    // The lobby server's link up, as after the lobby login.
    void ConnectLobby() {
        dlg.ConnectLobbySvr();
        ASSERT_TRUE(PumpUntil([&] {
            auto client = dlg.Net()->Registry()->GetLobbyClient();
            return client && client->IsConnected();
        }));
        // The server's side has it too: what it sends now reaches the lobby.
        ASSERT_TRUE(lobby.WaitForConnections(1));
    }
    // The store of the account with mails ids (newest first after sorting), each header and body
    // on disk as an arrival leaves them.
    void Load(const std::vector<MailInfo>& mails) {
        mail->LoadMailStore("tester");
        for (const MailInfo& m : mails) {
            mail->AddMail(m);
            mail->WriteMailBody(m.id, "<p>正文" + std::to_string(m.id) + "</p>");
            mail->WriteMailHeader(m);
        }
        mail->SaveMailIndex();
    }
    std::vector<MailInfo> Mails(int count, int read = 0) {
        std::vector<MailInfo> mails;
        for (int id = 1; id <= count; ++id) mails.push_back(Mail(id, read));
        return mails;
    }
    void Click(QPoint at) {
        Testing::MoveTo(mail, at);
        Testing::Click(mail, at);
    }
    // The boxes shown, without the failed start-up link's, which may come at any time.
    std::vector<LobbyTest::RecordedBox> Boxes() const { return boxes.WithoutNetworkNotice(); }
    void ClickButton(int id) { SkinTest::ClickButton(mail, mail->Buttons(), id); }
    // The middle of row k's title, away from its check box.
    QPoint Row(int k) const {
        const QSize row = mail->RowSize();
        return QPoint(18 + row.width() - 20, 84 + k * row.height() + row.height() / 2);
    }
    QPoint CheckBox(int k) const {
        for (const MailEntry& e : mail->Store().Mails()) {
            if (static_cast<int>(&e - mail->Store().Mails().data()) % 9 == k) {
                return e.checkRect.ToQRect().center();
            }
        }
        return {};
    }
    // The mark-mail requests the lobby server received: (action, mail id).
    std::vector<std::pair<int, int>> Marks() const {
        std::vector<std::pair<int, int>> marks;
        for (const NetTest::ReceivedFrame& f : MessagesOf(lobby, 0)) {
            if (f.type != MSGMARKMAIL) continue;
            MarkMailReq req{};
            NetTest::Bytes body = f.body;
            MsgStream s = MsgStream::ForReading(body.data(), body.size());
            ReadMarkMailReq(s, req);
            EXPECT_EQ(req.areaId, kAreaId);
            EXPECT_EQ(req.userNumber, kUser);
            marks.emplace_back(req.action, req.mailId);
        }
        return marks;
    }
    std::string StoreFile(const std::string& name) const {
        return home.File("mail/tester/" + name);
    }

    Testing::CTcpPeer lobby;
    TestLobbyDlg dlg;
    MsgBoxRecorder boxes;
    CMailWnd* mail = nullptr;
    std::vector<int> badges;
};

}  // namespace MailTest
