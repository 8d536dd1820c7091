// The mail page in the main window, built from the default skin, offscreen, with the lobby
// server's stand-in on loopback: paging, opening and marking, stepping, claiming, deleting, the
// body view that loads nothing, the attachment tip, and the store that follows the login.
#include <QImage>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/MailBox.h"
#include "service/MailBodyView.h"
#include "service/MailWnd.h"
#include "service/tests/MailFixture.h"
#include "skin/TipDlg.h"
#include "testing/HttpHost.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/SkinIni.h"

namespace {

using MailTest::Mail;
using NetTest::PumpUntil;
using MailWndTest = MailTest::MailPageTest;

// Nothing is loaded into the page here, so this pins its state before any mail is open. Positions
// are fixed numbers, while the size and colours are compared with what the skin's own files say.
TEST_F(MailWndTest, BuildsFromTheDefaultSkinAsAHiddenCentrePage) {
    const std::string folder = home.File("resource/mail/");
    EXPECT_EQ(mail->parentWidget(), &dlg);
    EXPECT_FALSE(mail->isVisible());
    EXPECT_EQ(mail->pos(), QPoint(226, 187));
    EXPECT_EQ(mail->size(), QImage(QString::fromStdString(folder + "bkg.png")).size());
    EXPECT_EQ(dlg.CentrePage(CLobbyDlg::kMailPage), mail);
    // The expected colours are read from the same config.ini that the skin is built from, so a
    // recoloured default skin doesn't break the test.
    EXPECT_EQ(mail->Skin().unreadName,
              IniReadColor("config", "unreadnamecolor", folder + "config.ini"));
    EXPECT_EQ(mail->Skin().tipDescription, IniReadColor("tip", "dspcolor", folder + "config.ini"));
    EXPECT_EQ(mail->RowSize(), QSize(190, 44));
    // Each entry gives a button's id, its top left corner in page coordinates and whether it
    // shows. Button 1008 has its place and a non-empty rectangle but stays hidden while no mail is
    // open.
    const struct {
        int id;
        QPoint at;
        bool visible;
    } buttons[] = {{1001, {487, 13}, true},  {1006, {68, 492}, true},  {1002, {98, 492}, true},
                   {1003, {168, 492}, true}, {1004, {223, 492}, true}, {1005, {273, 492}, true},
                   {1007, {323, 492}, true}, {1008, {456, 413}, false}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        const Rect r = mail->Buttons()->GetButtonRect(b.id);
        EXPECT_EQ(QPoint(r.left, r.top), b.at);
        EXPECT_FALSE(r.IsEmpty());
        EXPECT_EQ(mail->Buttons()->IsButtonVisible(b.id), b.visible);
        // Every control lies inside the page.
        EXPECT_TRUE(QRect(QPoint(), mail->size()).contains(r.ToQRect()));
    }
    EXPECT_EQ(mail->BodyView()->geometry(), QRect(220, 90, 325, 290));
    // With no mail open the view shows mail/0.html, which lies beside the account folders and not
    // in one. The delete tests expect the same page once the last mail is gone.
    EXPECT_EQ(mail->BodyView()->ShownFile(), home.File("mail/0.html"));
    EXPECT_TRUE(mail->BodyView()->toPlainText().contains("没有打开的邮件"));
    // Nine rows fit above the buttons, three slots beside each other.
    EXPECT_LE(84 + 9 * mail->RowSize().height(), 492);
    // Neighbouring slots may share an edge but not overlap, or a pointer position could belong to
    // two of them.
    EXPECT_LE(mail->SlotRect(0).right, mail->SlotRect(1).left);
}

// Ten mails at nine rows a page make two pages. The steps press back on the first page and forward
// on the last, where the page has to stay. The text counts from 1 and PageIndex() from 0, so "2/2"
// goes with index 1.
TEST_F(MailWndTest, PagesTurnWithinTheList) {
    Load(Mails(10));
    dlg.ShowPage(mail);  // on the screen, to be clicked
    const struct {
        int button;
        const char* text;
        int page;
    } steps[] = {{1002, "1/2", 0}, {1003, "2/2", 1}, {1003, "2/2", 1}, {1002, "1/2", 0}};
    EXPECT_EQ(mail->Text(CMailWnd::kPageText).text, "1/2");
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button);
        ClickButton(s.button);
        EXPECT_EQ(mail->Text(CMailWnd::kPageText).text, s.text);
        EXPECT_EQ(mail->PageIndex(), s.page);
    }
}

TEST_F(MailWndTest, OpeningAnUnreadMailMarksItOnceAndLowersTheCounts) {
    // A fatal assertion inside a helper leaves only the helper. The macro ends the test as well,
    // so the waits for marks below don't run without a link.
    ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    // The second argument of Mail is the read flag: mail 5 is read, 4 and 3 are not. The list runs
    // from the highest id down, so rows 0, 1 and 2 hold mails 5, 4 and 3.
    Load({Mail(5, 1), Mail(4), Mail(3)});
    dlg.ShowPage(mail);
    // The first mail, read already, opens with the page and sends nothing.
    ASSERT_EQ(mail->OpenMailId(), 5);
    EXPECT_EQ(mail->Text(CMailWnd::kCounterText).text, "邮件: 3 封 （2 封 未读）");
    ASSERT_FALSE(badges.empty());
    // The last badge value is the number of unread mails, the same 2 as in the counter text. It
    // falls to 1 and then 0 as mails 4 and 3 are opened.
    EXPECT_EQ(badges.back(), 2);

    Click(Row(1));
    ASSERT_EQ(mail->OpenMailId(), 4);
    EXPECT_EQ(mail->Text(CMailWnd::kCounterText).text, "邮件: 3 封 （1 封 未读）");
    EXPECT_EQ(badges.back(), 1);
    EXPECT_EQ(mail->Text(CMailWnd::kTitleText).text, "邮件4");
    EXPECT_EQ(mail->Text(CMailWnd::kSenderText).text, "发件人: 系统");
    EXPECT_TRUE(mail->BodyView()->toPlainText().contains("正文4"));
    // The read flag must reach the mail's file as well as the page, or the mail would count as
    // unread when the store is loaded again.
    MailInfo onDisk;
    ASSERT_TRUE(DecodeMailInfo(home.Read("mail/tester/4.mail"), onDisk));
    EXPECT_EQ(onDisk.read, 1);
    // The mark travels over the loopback link and arrives through the event loop, so the test has
    // to pump events until it is recorded.
    ASSERT_TRUE(PumpUntil([&] { return Marks().size() == 1; }));
    // A pair is the kind of request and the mail id. Reading sends kind 2, and the claim test
    // below expects kind 3.
    EXPECT_EQ(Marks()[0], std::make_pair(2, 4));

    // Again, and back and forth: nothing more for mail 4.
    Click(Row(0));
    // Mail 4 has been read by now, so this click must send nothing. The click on row 2 opens
    // unread mail 3, whose mark serves as the end point to wait for.
    Click(Row(1));
    Click(Row(2));
    // One link keeps the order: a second mark of mail 4 would come before that of mail 3.
    ASSERT_TRUE(PumpUntil([&] { return Marks().size() == 2; }));
    EXPECT_EQ(Marks(), (std::vector<std::pair<int, int>>{{2, 4}, {2, 3}}));
    EXPECT_EQ(badges.back(), 0);
}

TEST_F(MailWndTest, NextMailStepsOverThePageEnd) {
    // All twelve mails are read, with ids 12 down to 1. Row k of the first page holds mail 12 - k,
    // so row 8 holds mail 4, and mail 3 is the first on page 2.
    Load(Mails(12, 1));
    dlg.ShowPage(mail);
    ASSERT_EQ(mail->OpenMailId(), 12);
    Click(Row(8));  // the last row of page 1: mail 4
    ASSERT_EQ(mail->OpenMailId(), 4);
    ClickButton(CMailWnd::kNextMailBtn);
    EXPECT_EQ(mail->OpenMailId(), 3);
    // Stepping moves the open mail along the whole list but leaves the shown page alone, so the
    // open mail may have no row on screen.
    EXPECT_EQ(mail->PageIndex(), 0);
    EXPECT_EQ(mail->Detail()->id, 3);
    EXPECT_TRUE(mail->BodyView()->toPlainText().contains("正文3"));
    ClickButton(CMailWnd::kNextMailBtn);
    ClickButton(CMailWnd::kNextMailBtn);
    // From mail 3 the first two clicks reach 2 and 1. The third has nowhere to go and must neither
    // wrap round to mail 12 nor close the mail.
    ClickButton(CMailWnd::kNextMailBtn);  // past the end: stays
    EXPECT_EQ(mail->OpenMailId(), 1);
    // This button steps one mail back towards the top of the list, from 1 to 2; it does not jump
    // to the end.
    ClickButton(CMailWnd::kLastMailBtn);
    EXPECT_EQ(mail->OpenMailId(), 2);
}

TEST_F(MailWndTest, AClaimIsSentAndTheConfirmationEmptiesTheSlots) {
    ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    // Mail 9 carries two items, mail 8 none. Both are read already, so opening them sends no read
    // mark and the single mark awaited below can only be the claim.
    Load({Mail(9, 1, 2), Mail(8, 1)});
    dlg.ShowPage(mail);
    ASSERT_EQ(mail->OpenMailId(), 9);
    EXPECT_TRUE(mail->Buttons()->IsButtonVisible(CMailWnd::kClaimBtn));
    ClickButton(CMailWnd::kClaimBtn);
    ASSERT_TRUE(PumpUntil([&] { return Marks().size() == 1; }));
    EXPECT_EQ(Marks()[0], std::make_pair(3, 9));
    // Sending the claim changes nothing locally. The items stay until the server confirms, so a
    // refused or lost claim doesn't make them vanish from the page.
    EXPECT_EQ(mail->Detail()->itemCount, 2) << "cleared before the server confirmed";

    // The server's answer to request 26 with result 0.
    dlg.MailBox()->ClearAttachments(9);
    EXPECT_FALSE(mail->Buttons()->IsButtonVisible(CMailWnd::kClaimBtn));
    EXPECT_EQ(mail->Detail()->itemCount, 0);
    MailInfo onDisk;
    ASSERT_TRUE(DecodeMailInfo(home.Read("mail/tester/9.mail"), onDisk));
    EXPECT_EQ(onDisk.itemCount, 0);
    // A count of 0 is not enough: all three item entries in the file must be back to their default
    // values too.
    EXPECT_EQ(onDisk.items, (std::array<MailItem, 3>{}));
    // Nothing more to claim: the button is gone and a mail without items shows none.
    Click(Row(1));
    EXPECT_FALSE(mail->Buttons()->IsButtonVisible(CMailWnd::kClaimBtn));
}

TEST_F(MailWndTest, DeleteTakesTheShownPagesChecksOnly) {
    Load(Mails(12, 1));
    dlg.ShowPage(mail);
    Click(CheckBox(0));
    Click(CheckBox(1));
    // Makes sure the two clicks did check mails on page 1. Without that, the refusal on page 2
    // would prove nothing about checks on other pages.
    ASSERT_TRUE(mail->Store().Mails()[0].IsChecked());
    ClickButton(CMailWnd::kNextPageBtn);
    ClickButton(CMailWnd::kDeleteCheckedBtn);
    // Mails 12 and 11 are checked but not on the shown page, so the delete button finds nothing to
    // take and puts up a message box instead.
    const std::vector<LobbyTest::RecordedBox> shown = Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "请您先选择邮件");
    EXPECT_EQ(shown[0].face, 1);
    EXPECT_EQ(mail->Store().Mails().size(), 12u);
    for (int id = 1; id <= 12; ++id)
        EXPECT_TRUE(home.Exists("mail/tester/" + std::to_string(id) + ".mail"));

    // Checked on the page shown: those go, files and index entries too.
    Click(CheckBox(0));  // mail 3
    ClickButton(CMailWnd::kDeleteCheckedBtn);
    // Only one mail goes although three are checked: 12 and 11 on page 1 must survive, as the
    // index below confirms.
    EXPECT_EQ(mail->Store().Mails().size(), 11u);
    EXPECT_FALSE(home.Exists("mail/tester/3.mail"));
    EXPECT_FALSE(home.Exists("mail/tester/3.html"));
    EXPECT_EQ(IniReadString("mail", "mails", StoreFile("mail.ini")), "12,11,10,9,8,7,6,5,4,2,1");
}

TEST_F(MailWndTest, DeletingTheOpenMailOpensTheNextThenTheFirst) {
    Load(Mails(3, 1));
    dlg.ShowPage(mail);
    ASSERT_EQ(mail->OpenMailId(), 3);
    ClickButton(CMailWnd::kDeleteOpenBtn);
    // The mail after the deleted one takes its place as the open mail: with 3 gone, 2 opens.
    EXPECT_EQ(mail->OpenMailId(), 2);
    Click(Row(1));  // mail 1, the last
    ClickButton(CMailWnd::kDeleteOpenBtn);
    // Mail 1 was the last in the list and has no successor, so the first mail of the list opens
    // instead, which is mail 2.
    EXPECT_EQ(mail->OpenMailId(), 2);
    ClickButton(CMailWnd::kDeleteOpenBtn);
    EXPECT_FALSE(mail->Detail().has_value());
    // An empty list still counts as one page, so the text never reads "1/0" or "0/0" here.
    EXPECT_EQ(mail->Text(CMailWnd::kPageText).text, "1/1");
    EXPECT_EQ(mail->BodyView()->ShownFile(), home.File("mail/0.html"));
    EXPECT_EQ(IniReadString("mail", "mails", StoreFile("mail.ini")), "");
    // Counts what is left in the account's folder. Three mails had a header and a body file each,
    // so a count of 1 shows that these were removed along with the index entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.File("mail/tester")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(MailWndTest, DeletingEveryCheckedMailLeavesAnEmptyPage) {
    Load(Mails(10, 1));
    dlg.ShowPage(mail);
    ClickButton(CMailWnd::kNextPageBtn);
    // Select-all covers the shown page only. Page 2 of ten mails holds just mail 1, so the first
    // nine stay unchecked and survive the delete.
    Click(mail->Checks()->GetItemRect(CMailWnd::kSelectAllCheck).ToQRect().center());
    ClickButton(CMailWnd::kDeleteCheckedBtn);
    // The last page's one mail gone: back to the new last page, the open mail 10 kept.
    EXPECT_EQ(mail->Text(CMailWnd::kPageText).text, "1/1");
    EXPECT_EQ(mail->PageIndex(), 0);
    EXPECT_EQ(mail->OpenMailId(), 10);

    Click(mail->Checks()->GetItemRect(CMailWnd::kSelectAllCheck).ToQRect().center());
    // The nine mails left fit on one page, so this time select-all reaches the whole store and the
    // delete empties it.
    for (const MailEntry& e : mail->Store().Mails()) EXPECT_TRUE(e.IsChecked());
    ClickButton(CMailWnd::kDeleteCheckedBtn);
    EXPECT_TRUE(mail->Store().Mails().empty());
    EXPECT_EQ(mail->Text(CMailWnd::kPageText).text, "1/1");
    EXPECT_FALSE(mail->Detail().has_value());
    EXPECT_FALSE(mail->Buttons()->IsButtonVisible(CMailWnd::kClaimBtn));
    EXPECT_EQ(mail->BodyView()->ShownFile(), home.File("mail/0.html"));
}

// The select-all box follows the rows in both directions: checking the last unchecked row sets it,
// and clearing one row takes it off without touching the checks of the others.
TEST_F(MailWndTest, CheckingEveryRowChecksSelectAll) {
    Load(Mails(3, 1));
    dlg.ShowPage(mail);
    for (int k = 0; k < 3; ++k) Click(CheckBox(k));
    EXPECT_TRUE(mail->Checks()->IsChecked(CMailWnd::kSelectAllCheck));
    Click(CheckBox(1));
    EXPECT_FALSE(mail->Checks()->IsChecked(CMailWnd::kSelectAllCheck));
    EXPECT_FALSE(mail->Store().Mails()[1].IsChecked());
    EXPECT_TRUE(mail->Store().Mails()[0].IsChecked());
}

TEST_F(MailWndTest, TheBodyLoadsNothingItNames) {
    const std::string root = home.File("www");
    Testing::CHttpHost host(root);
    ASSERT_TRUE(host.Start());
    // The picture really exists on the host, so a fetch would succeed and be counted. No request
    // then means that none was tried.
    host.PutFile("/a.png", "png");
    // A picture of the program's own files, by a relative name and by a file address.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    std::filesystem::create_directories(home.File("mail/tester"));
    red.save(QString::fromStdString(StoreFile("local.png")), "PNG");
    MailInfo m = Mail(1, 1);
    // The steps are done by hand so that the mail can have a body of its own: choose the account's
    // store, enter the mail in the list, then write its header and body files.
    mail->LoadMailStore("tester");
    mail->AddMail(m);
    mail->WriteMailHeader(m);
    mail->WriteMailBody(1, "<p>看<img src=\"" + host.Url("/a.png") +
                               "\"><img src=\"local.png\"><img src=\"file://" +
                               StoreFile("local.png") +
                               "\"><script>document.write('x')</script>"
                               "<a href=\"http://example.test/a\">a</a></p>");
    std::vector<std::string> opened;
    // Catches the addresses the page wants opened, so the test can check them without starting a
    // browser.
    dlg.SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    dlg.ShowPage(mail);
    ASSERT_EQ(mail->OpenMailId(), 1);
    Testing::ScreenImage(mail->BodyView());  // the body painted, as it shows
    // Refused names are kept just as the body writes them: the relative one stays "local.png" and
    // is not turned into a full path.
    EXPECT_EQ(mail->BodyView()->RefusedResources(),
              (std::set<std::string>{host.Url("/a.png"), "local.png",
                                     "file://" + StoreFile("local.png")}));
    // Waits a short while for a request that might still be on its way and expects the wait to run
    // out. The count alone could be read too early.
    EXPECT_FALSE(host.WaitForRequests(1, std::chrono::milliseconds(100)));
    EXPECT_EQ(host.RequestCount(), 0u);
    // No picture reached the document; the script is text at most, never run.
    for (const std::string& name : {std::string("local.png"), "file://" + StoreFile("local.png")}) {
        // The document hands out a valid variant for any picture it holds under that name, so an
        // invalid one shows that neither local file was loaded.
        EXPECT_FALSE(
            mail->BodyView()
                ->document()
                ->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(name)))
                .isValid())
            << name;
    }
    // The script's source contains an x just as its output would, so this holds only if neither of
    // them reaches the shown text.
    EXPECT_FALSE(mail->BodyView()->toPlainText().contains("x"));

    // A body file that is gone shows an empty page.
    std::filesystem::remove(StoreFile("1.html"));
    // The mail stays open while its file disappears, so the view has to read the file again to
    // notice.
    mail->BodyView()->Refresh();
    EXPECT_TRUE(mail->BodyView()->toPlainText().isEmpty());

    // Only http and https links are passed on to the opener. Local files, scripts and relative
    // names are dropped without a call.
    const struct {
        const char* url;
        bool opens;
    } links[] = {{"http://example.test/a", true},
                 {"https://example.test/b", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"local.html", false}};
    for (const auto& l : links) {
        opened.clear();
        // Emitting the view's signal takes the path of a click on a link, without having to find
        // where each link is painted and with addresses the body doesn't contain.
        Q_EMIT mail->BodyView()->anchorClicked(QUrl(QString::fromUtf8(l.url)));
        EXPECT_EQ(opened.size(), l.opens ? 1u : 0u) << l.url;
    }
}

TEST_F(MailWndTest, ARefusedPictureTakesNoRoomAndDrawsNothing) {
    std::filesystem::create_directories(home.File("mail/tester"));
    QImage red(24, 24, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The red picture must really be on disk. If the view loaded it, red pixels would show up in
    // the comparison.
    ASSERT_TRUE(red.save(QString::fromStdString(StoreFile("local.png")), "PNG"));
    const std::string text = "<p>祝您游戏愉快！</p><p>第二行</p>";
    // The same text with pictures before, inside and after it: from a host, by a relative
    // name, by an absolute path of a real file, and one that names its own size.
    const std::string pictures =
        "<p><img src=\"http://127.0.0.1:9/a.png\">祝您<img src=\"local.png\">游戏愉快！"
        "<img src=\"" +
        StoreFile("local.png") +
        "\"></p><p>第二行<img src=\"b.png\" width=\"40\" height=\"30\"></p>";
    mail->LoadMailStore("tester");
    // Mail 1 gets the plain text and mail 2 the same text with pictures. Both are marked read, so
    // opening them differs only in the body.
    for (int id : {1, 2}) {
        mail->AddMail(Mail(id, 1));
        mail->WriteMailHeader(Mail(id, 1));
        mail->WriteMailBody(id, id == 1 ? text : pictures);
    }
    dlg.ShowPage(mail);
    const auto shown = [&](int row) {
        Click(Row(row));
        return Testing::ScreenImage(mail->BodyView());
    };
    // Rows: 2 first (newest), then 1.
    const QImage withPictures = shown(0);
    ASSERT_EQ(mail->OpenMailId(), 2);
    const QImage plain = shown(1);
    ASSERT_EQ(mail->OpenMailId(), 1);
    // Compares every pixel of the view, so a placeholder icon, a shifted line or room kept for the
    // 40 by 30 picture all make it fail.
    EXPECT_EQ(withPictures, plain) << "the pictures changed what the body shows";
    if (withPictures != plain) {
        withPictures.save(QString::fromStdString(home.File("with-pictures.png")));
        Testing::SaveScreenIfFailed(mail);
    }
}

TEST_F(MailWndTest, TheTipShowsOverAnAttachmentAndGoesWithThePointer) {
    Load({Mail(2, 1, 1)});
    // With no rest time the tip is due as soon as events are processed, which keeps the test from
    // waiting on a real delay.
    mail->SetHoverInterval(0);
    dlg.ShowPage(mail);
    ASSERT_EQ(mail->Detail()->itemCount, 1);
    const QPoint slot0 = mail->SlotRect(0).ToQRect().center();
    const QPoint slot1 = mail->SlotRect(1).ToQRect().center();
    // The second slot holds nothing: no tip.
    Testing::MoveTo(mail, slot1);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the rest timer of 0 ms
    // A tip that must not appear can't be waited for, so a few rounds of events give the timer its
    // chance first.
    EXPECT_FALSE(mail->TipWnd()->isVisible());
    Testing::MoveTo(mail, slot0);
    ASSERT_TRUE(PumpUntil([&] { return mail->TipWnd()->isVisible(); }));
    EXPECT_EQ(mail->HoverSlot(), 0);
    EXPECT_EQ(mail->TipWnd()->TextItems().size(), 5u);
    EXPECT_EQ(mail->TipWnd()->TextItems().at(1).text, "使用： ");
    const Rect slot = mail->SlotRect(0);
    // The tip is placed in screen coordinates, 15 pixels right of the slot's right edge and 2
    // above its top, so the page's point has to be mapped.
    EXPECT_EQ(mail->TipWnd()->pos(), mail->mapToGlobal(QPoint(slot.right + 15, slot.top - 2)));
    // This point lies over no slot. The tip must be gone right after the move, with no timer to
    // wait for, and the hovered slot falls back to -1.
    Testing::MoveTo(mail, QPoint(100, 20));
    EXPECT_FALSE(mail->TipWnd()->isVisible());
    EXPECT_EQ(mail->HoverSlot(), -1);
}

TEST_F(MailWndTest, TheLobbyLoginLoadsTheAccountsStoreAfresh) {
    // Account A's mails, then B logs in: B's page holds B's alone.
    Load({Mail(1), Mail(2)});
    dlg.ShowPage(mail);
    ASSERT_TRUE(mail->OpenMailId().has_value());
    std::filesystem::create_directories(home.File("mail/other"));
    // The account must be set before the login call, because the store's folder is taken from it:
    // "other" gives mail/other/.
    dlg.Self().account = "other";
    dlg.ConnectSignUpSvr();
    EXPECT_EQ(mail->Store().Folder(), home.File("mail/other/"));
    EXPECT_TRUE(mail->Store().Mails().empty());
    // Both the open id and the detail must be dropped with the old store, or the page would go on
    // showing A's mail to B.
    EXPECT_FALSE(mail->OpenMailId().has_value());
    EXPECT_FALSE(mail->Detail().has_value());
    PlayerMailEntry entry{};
    entry.mailId = 3;
    entry.title = "欢迎";
    entry.sender = "系统";
    entry.content = "<p>你好</p>";
    entry.attachment = "x:200:3";
    StoreReceivedMail(*dlg.MailBox(), entry);
    ASSERT_EQ(mail->Store().Mails().size(), 1u);
    EXPECT_EQ(IniReadString("mail", "mails", home.File("mail/other/mail.ini")), "3");
    // The content arrives as UTF-8 but the body file is written in the ANSI code page, so the
    // expected text is converted before comparing.
    EXPECT_EQ(home.Read("mail/other/3.html"), Utf8ToAnsi("<p>你好</p>"));
    // A's index on disk is untouched by the switch and by the mail stored for B.
    EXPECT_EQ(IniReadString("mail", "mails", StoreFile("mail.ini")), "2,1");
    // Mail 0 is a mail like any other.
    entry.mailId = 0;
    StoreReceivedMail(*dlg.MailBox(), entry);
    dlg.ShowPage(mail);
    // Mail 0 is listed after mail 3. Its id is a valid value of the optional, so "no mail open"
    // has to be told by has_value() and not by comparing with 0.
    EXPECT_EQ(mail->OpenMailId(), 3);
    Click(Row(1));
    EXPECT_EQ(mail->OpenMailId(), 0);
    EXPECT_EQ(mail->Detail()->id, 0);
    ClickButton(CMailWnd::kDeleteOpenBtn);
    // Mail 0 was the last in the list, so deleting it opens the first one again.
    EXPECT_EQ(mail->OpenMailId(), 3);
    EXPECT_FALSE(home.Exists("mail/other/0.mail"));
}

}  // namespace

namespace {

QColor Pixel(const QImage& image, QPoint at) { return image.pixelColor(at); }

// The colour of one frame of a strip at a point of the frame.
QColor FramePixel(const std::string& file, int frames, int frame, QPoint at) {
    // Frames lie side by side at equal widths. In a strip 570 wide with 3 frames, frame 2 starts
    // at 2 * 570 / 3 = 380, so x 10 of that frame is read at 390.
    const QImage strip(QString::fromStdString(file));
    return strip.pixelColor(frame * strip.width() / frames + at.x(), at.y());
}

TEST_F(MailWndTest, RowsShowTheOpenTheHoveredAndTheReadState) {
    Load({Mail(3, 1), Mail(2), Mail(1)});
    dlg.ShowPage(mail);
    ASSERT_EQ(mail->OpenMailId(), 3);
    // The pointer has to rest on row 1 before the page is painted, as the hovered frame is drawn
    // only for the row under it.
    Testing::MoveTo(mail, Row(1));
    const QImage page = Testing::ScreenImage(mail);
    const std::string folder = home.File("resource/mail/");
    const QSize row = mail->RowSize();
    const QPoint inFrame(row.width() - 3, 3);  // a corner of the row that nothing covers
    // The three frames differ there, so a wrong frame shows.
    const std::string strip = folder + "mailbkg.png";
    ASSERT_NE(FramePixel(strip, 3, 0, inFrame), FramePixel(strip, 3, 1, inFrame));
    ASSERT_NE(FramePixel(strip, 3, 1, inFrame), FramePixel(strip, 3, 2, inFrame));
    ASSERT_NE(FramePixel(strip, 3, 0, inFrame), FramePixel(strip, 3, 2, inFrame));
    const struct {
        int k;
        int frame;  // 2 open, 1 under the mouse, 0 other
    } rows[] = {{0, 2}, {1, 1}, {2, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.k);
        // Rows start at (18, 84) and lie one row height apart. With rows of 190 by 44, row 2
        // starts at y 172 and its sample point is (205, 175).
        EXPECT_EQ(Pixel(page, QPoint(18, 84 + r.k * row.height()) + inFrame),
                  FramePixel(folder + "mailbkg.png", 3, r.frame, inFrame));
    }
    // The read mark's frame: the open mail is read (mail 3, and mail 2 is unread).
    const QImage mark(QString::fromStdString(folder + "mail.png"));
    // The strip holds two frames, so a quarter of its width is the middle of one frame.
    const QPoint markCentre(mark.width() / 4, mark.height() / 2);
    // Finds the mark from its neighbours: 4 pixels after the check box comes one frame of the
    // two-frame icon, then 5 more pixels. Its top is 20 above the row's bottom, which is y 108 for
    // row 0. The row number serves as list index, which holds on the first page only.
    const auto markAt = [&](int k) {
        const Rect& check = mail->Store().Mails()[static_cast<size_t>(k)].checkRect;
        const QImage icon(QString::fromStdString(folder + "icon.png"));
        const int left = check.right + 4 + icon.width() / 2 + 5;
        return QPoint(left, 84 + (k + 1) * row.height() - 20) + markCentre;
    };
    EXPECT_EQ(Pixel(page, markAt(0)), FramePixel(folder + "mail.png", 2, 1, markCentre));
    EXPECT_EQ(Pixel(page, markAt(1)), FramePixel(folder + "mail.png", 2, 0, markCentre));
    EXPECT_NE(FramePixel(folder + "mail.png", 2, 0, markCentre),
              FramePixel(folder + "mail.png", 2, 1, markCentre));
    Testing::SaveScreenIfFailed(mail);
}

TEST_F(MailWndTest, ASkinSwitchKeepsTheBuiltSizes) {
    // Both sizes are taken before the switch, since the checks below compare against the page as
    // first built.
    const QSize built = mail->size();
    const QSize rowBuilt = mail->RowSize();
    std::filesystem::create_directories(home.File("other"));
    // Starts from a full copy of the default skin, so only the files overwritten below differ.
    std::filesystem::copy(home.File("resource/mail"), home.File("other/mail"),
                          std::filesystem::copy_options::recursive);
    LobbyTest::WriteFlat(home.File("other/mail/bkg.png"), 300, 300, QColor(1, 120, 3));
    // Three frames of 30 by 20 in one flat colour, so the later check doesn't depend on which
    // frame the row uses.
    LobbyTest::WriteFlat(home.File("other/mail/mailbkg.png"), 90, 20, QColor(9, 9, 200));
    home.Write(
        "other/mail/config.ini",
        "[config]\r\nunreadnamecolor=1,2,3\r\ntextcolor=4,5,6\r\n[tip]\r\nbkgcolor=7,8,9\r\n");
    // With the main window's background: a skin the lobby takes, not one it falls back from.
    LobbyTest::WriteFlat(home.File("other/lobby/bkg.png"), 20, 20, QColor(1, 2, 3));
    // The skin folder is read from this file, so it has to be written before ApplySkin().
    home.Write("set.lock", "[lobby]\r\nrespath=other\\\r\n");
    dlg.ApplySkin();
    EXPECT_EQ(mail->Skin().unreadName, RGB(1, 2, 3));
    EXPECT_EQ(mail->Skin().tipBackground, RGB(7, 8, 9));
    EXPECT_EQ(mail->Text(CMailWnd::kCounterText).colour, RGB(4, 5, 6));
    // The new background is 300 by 300, yet the page keeps its size: a switch changes pictures and
    // colours, not the layout.
    EXPECT_EQ(mail->size(), built);
    EXPECT_EQ(mail->RowSize(), rowBuilt);
    Load({Mail(1, 1)});
    dlg.ShowPage(mail);
    const QImage page = Testing::ScreenImage(mail);
    // The point is left of the rows, which start at x 18, and shows bare background.
    EXPECT_EQ(Pixel(page, QPoint(5, 290)), QColor(1, 120, 3));
    // The new, smaller row strip is stretched into the row as built.
    EXPECT_EQ(Pixel(page, QPoint(18 + rowBuilt.width() - 3, 87)), QColor(9, 9, 200));
    Testing::SaveScreenIfFailed(mail);
}

}  // namespace
