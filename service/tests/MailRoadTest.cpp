// Mails on their way from the lobby server: the player-data message files them in the store and
// on the page, opening one is told to the server, and the server's answer to a claim empties it.
#include <string>
#include <vector>

#include "protocol/CommonBodies.h"
#include "protocol/MsgIds.h"
#include "service/tests/MailFixture.h"
#include "util/SkinIni.h"

namespace {

using MailTest::kAreaId;
using MailTest::kUser;
using NetTest::Encode;
using NetTest::Frame;
using NetTest::PumpUntil;
using MailRoadTest = MailTest::MailPageTest;

// The numbered values come out in the decoded header under other names: value3 and value4 as
// param1 and param2, value5 as read, value6 as time. In the attachment text commas part the items,
// and the last two numbers of an item become its pair, so "x:21:1" gives {21, 1}.
PlayerMailEntry Entry(int id, int read, const char* attachment) {
    PlayerMailEntry entry{};
    entry.mailId = id;
    entry.value3 = 7;
    entry.value4 = 8;
    entry.value5 = read;
    entry.value6 = 1700000000;
    entry.title = "奖励" + std::to_string(id);
    entry.sender = "系统";
    entry.content = "<p>正文" + std::to_string(id) + "</p>";
    entry.attachment = attachment;
    return entry;
}

TEST_F(MailRoadTest, MailsFromTheLobbyServerAreFiledShownAndClaimed) {
    ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    mail->LoadMailStore("tester");
    PlayerMailList list{};
    list.areaId = kAreaId;
    list.userNumber = kUser;
    list.count = 2;
    list.mails[0] = Entry(7, 0, "x:200:3,x:21:1");
    list.mails[1] = Entry(9, 1, "");
    lobby.Send(0, Frame(MSGPLAYERMAILINFO, Encode(WritePlayerMailList, list)));
    ASSERT_TRUE(PumpUntil([&] { return mail->Store().Mails().size() == 2; }));
    // Mail 9 was sent second but heads the list, which runs from the highest id down.
    EXPECT_EQ(mail->Store().Mails()[0].header.id, 9);
    EXPECT_EQ(IniReadString("mail", "mails", StoreFile("mail.ini")), "9,7");
    MailInfo onDisk;
    ASSERT_TRUE(DecodeMailInfo(home.Read("mail/tester/7.mail"), onDisk));
    EXPECT_EQ(onDisk.param1, 7) << "the arrival keeps the params";
    EXPECT_EQ(onDisk.itemCount, 2);
    EXPECT_EQ(onDisk.items[1], (MailItem{21, 1}));
    EXPECT_EQ(home.Read("mail/tester/7.html"), Utf8ToAnsi("<p>正文7</p>"));
    // Of the two mails just 7 came unread, with a value5 of 0.
    EXPECT_EQ(badges.back(), 1);

    dlg.ShowPage(mail);  // opens 9, read already
    Click(Row(1));       // opens 7: marked read
    ASSERT_EQ(mail->OpenMailId(), 7);
    ASSERT_TRUE(mail->Buttons()->IsButtonVisible(CMailWnd::kClaimBtn));
    ClickButton(CMailWnd::kClaimBtn);
    ASSERT_TRUE(PumpUntil([&] { return Marks().size() == 2; }));
    // Opening 7 sends action 2 and the claim sends action 3; mail 9 sends neither, as it arrived
    // read.
    EXPECT_EQ(Marks(), (std::vector<std::pair<int, int>>{{2, 7}, {3, 7}}));

    ResultInfo answer{};
    answer.requestId = MSGMARKMAIL;
    answer.result = 0;
    // The answer names the kind of request in requestId and the claimed mail in value1.
    answer.value1 = 7;
    lobby.Send(0, Frame(MSGRESULT, Encode(WriteResultInfo, answer)));
    ASSERT_TRUE(PumpUntil([&] { return !mail->Buttons()->IsButtonVisible(CMailWnd::kClaimBtn); }));
    EXPECT_EQ(mail->Detail()->itemCount, 0);
    ASSERT_TRUE(DecodeMailInfo(home.Read("mail/tester/7.mail"), onDisk));
    EXPECT_EQ(onDisk.itemCount, 0);
    // The claim rewrites the header from the list's copy, which holds no params, so the 7 seen on
    // disk after the arrival is gone.
    EXPECT_EQ(onDisk.param1, 0);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "领取附件成功，请在背包中查收");
}

}  // namespace
