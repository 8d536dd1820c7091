// The services' road end to end: the local platform as a process of its own, the lobby through
// the entry its main calls, offscreen; mail, shop and bag, gift bag, allowance, card and the
// recharge page, tasks and the lucky wheel, each step checked in the platform's journal and in
// the windows; the player's clicks, keys and answers to the boxes come through the window
// system.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lobby/LobbyDlg.h"
#include "lobby/tests/RoadFixture.h"
#include "service/BagDlg.h"
#include "service/BigWheelDlg.h"
#include "service/BuyDlg.h"
#include "service/GetLowDlg.h"
#include "service/GiftBagDlg.h"
#include "service/MailWnd.h"
#include "service/RechargeDlg.h"
#include "service/RechargeWnd.h"
#include "service/ShopDlg.h"
#include "service/TaskDlg.h"
#include "service/TaskListWnd.h"
#include "skin/HtmlView.h"
#include "skin/Msgbox.h"
#include "skin/PngDlg.h"
#include "testing/WindowSystem.h"
#include "testing/peer/Journal.h"

namespace {

using RoadTest::AnswerBox;
using RoadTest::RunLobby;
using RoadTest::TypeAndLogIn;
using RoadTest::TypeInto;
using RoadTest::WaitFor;
using ServicesRoad = RoadTest::LobbyRoad;

void Click(QWidget* window, QPoint at) {
    Testing::MoveTo(window, at);
    Testing::Click(window, at);
}
void ClickButton(QWidget* window, IBtnGroup* buttons, int id) {
    ASSERT_FALSE(buttons->GetButtonRect(id).ToQRect().isEmpty()) << id;
    Click(window, buttons->GetButtonRect(id).ToQRect().center());
}

Peer::CJournal::Match Heard(const char* server, int id, const char* field, std::string value) {
    return [=](const Peer::JournalEntry& e) {
        return e.server == server && e.id == id && e.Field(field) == value;
    };
}

TEST_F(ServicesRoad, MailShopGiftBagAllowanceCardAndRecharge) {
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path()));
        RunLobby([&](CLobbyDlg& dlg) {
            boxes.forward = &dlg.MsgBoxes();
            dlg.SetMsgBoxTarget(&boxes);
            auto lastBox = [&] { return boxes.boxes.empty() ? "" : boxes.boxes.back().text; };
            // The box said it, and the player dismisses it with OK.
            auto boxSaid = [&](const std::string& text) {
                if (!WaitFor([&] { return lastBox() == text; })) {
                    ADD_FAILURE() << "the last box said: " << lastBox();
                    return false;
                }
                AnswerBox(dlg, text);
                return !::testing::Test::HasFailure();
            };
            TypeAndLogIn(dlg, "tester", "123456");
            const long login = platform.Heard("lobby", 11001);
            ASSERT_GE(login, 0);
            ASSERT_TRUE(WaitFor([&] { return dlg.Text(CLobbyDlg::kGoldText).text == "52000"; }));
            CBagDlg* bag = dlg.BagDlg();
            ASSERT_NE(bag, nullptr);

            // Twelve mails, one of them read.
            CMailWnd* mail = dlg.MailWnd();
            ASSERT_NE(mail, nullptr);
            ASSERT_TRUE(WaitFor([&] { return mail->Store().Mails().size() == 12; }));
            EXPECT_EQ(mail->Text(CMailWnd::kCounterText).text, "邮件: 12 封 （11 封 未读）");
            ASSERT_NE(dlg.ButtonGroup(), nullptr);
            EXPECT_EQ(dlg.ButtonGroup()->GetButtonNumber(1015), 11);

            // The mail button opens the page on the newest mail, which holds three
            // attachments: marked read.
            ClickButton(&dlg, dlg.ButtonGroup(), 1015);
            ASSERT_TRUE(WaitFor([&] { return mail->isVisible(); }));
            ASSERT_GE(platform.Heard(Heard("lobby", 26, "action", "2"), login), 0);
            EXPECT_EQ(platform.Entry(platform.Heard(Heard("lobby", 26, "action", "2"), login))
                          .Field("mailid"),
                      "511");
            EXPECT_EQ(mail->OpenMailId(), 511);
            EXPECT_EQ(mail->Text(CMailWnd::kCounterText).text, "邮件: 12 封 （10 封 未读）");
            EXPECT_EQ(dlg.ButtonGroup()->GetButtonNumber(1015), 10);
            ASSERT_TRUE(mail->Buttons()->IsButtonVisible(CMailWnd::kClaimBtn));
            ClickButton(mail, mail->Buttons(), CMailWnd::kClaimBtn);
            EXPECT_TRUE(boxSaid("领取附件成功，请在背包中查收"));
            EXPECT_TRUE(WaitFor([&] { return bag->GetPropCount(200) == 4; }));
            EXPECT_EQ(bag->GetPropCount(22), 7);
            EXPECT_EQ(bag->GetPropCount(60), 2);
            EXPECT_FALSE(mail->Buttons()->IsButtonVisible(CMailWnd::kClaimBtn));

            // The shop: one small horn, paid from the bank with the safe password.
            ClickButton(&dlg, dlg.ButtonGroup(), 1013);
            CShopDlg* shop = dlg.ShopDlg();
            ASSERT_TRUE(WaitFor([&] { return shop->isVisible(); }));
            ASSERT_FALSE(shop->CurrentList().empty());
            const ShopGoodsCell& horn = shop->CurrentList()[0];
            EXPECT_EQ(horn.goods.id, 1);
            Click(shop, horn.buyButton.ToQRect().center());
            CBuyDlg* buy = shop->BuyDlg();
            ASSERT_TRUE(WaitFor([&] { return buy->isVisible(); }));
            Click(buy, CBuyDlg::kPasswordRect.ToQRect().center());
            ASSERT_TRUE(buy->PasswordEdit()->isVisible());
            TypeInto(buy->PasswordEdit(), "888888");
            ClickButton(buy, buy->Buttons(), CBuyDlg::kOkBtn);
            const long bought = platform.Heard("lobby", 110, login);
            ASSERT_GE(bought, 0);
            EXPECT_EQ(platform.Entry(bought).Field("digest"), "ok");
            EXPECT_EQ(platform.Entry(bought).Field("goodsid"), "1");
            EXPECT_TRUE(boxSaid("购买成功\n请在背包查收"));
            EXPECT_TRUE(WaitFor([&] { return bag->GetPropCount(22) == 8; }));
            EXPECT_TRUE(WaitFor([&] { return dlg.Text(CLobbyDlg::kBankText).text == "99900"; }));

            // The gift bag came with the day's first login; its claim goes to the bank.
            CGiftBagDlg* gift = dlg.GiftBagDlg();
            ASSERT_NE(gift, nullptr);
            ASSERT_TRUE(WaitFor([&] { return gift->isVisible(); }));
            ClickButton(gift, gift->Buttons(), CGiftBagDlg::kClaimBtn);
            EXPECT_TRUE(boxSaid("领取5000金币成功，请在银行查收"));
            EXPECT_TRUE(WaitFor([&] { return dlg.Text(CLobbyDlg::kBankText).text == "104900"; }));

            // The allowance: a wrong code sends nothing, the right one is granted once.
            CGetLowDlg* low = dlg.GetLowDlg();
            ClickButton(&dlg, dlg.ButtonGroup(), 1022);
            ASSERT_TRUE(WaitFor([&] { return low->isVisible(); }));
            std::string wrong = low->ShownCode();
            ASSERT_FALSE(wrong.empty());
            wrong[0] = wrong[0] == '1' ? '2' : '1';
            TypeInto(low->CodeEdit(), QString::fromStdString(wrong));
            ClickButton(low, low->Buttons(), CGetLowDlg::kClaimBtn);
            EXPECT_TRUE(boxSaid("验证码错误，请重新输入！"));
            for (int claim = 1; claim <= 2; ++claim) {
                SCOPED_TRACE(claim);
                if (!low->isVisible()) ClickButton(&dlg, dlg.ButtonGroup(), 1022);
                ASSERT_TRUE(WaitFor([&] { return low->isVisible(); }));
                TypeInto(low->CodeEdit(), QString::fromStdString(low->ShownCode()));
                ClickButton(low, low->Buttons(), CGetLowDlg::kClaimBtn);
                EXPECT_TRUE(
                    boxSaid(claim == 1 ? "第1次成功3000金币" : "每天领取低保次数不能超过1次"));
            }
            size_t allowances = 0;
            for (const Peer::JournalEntry& e : platform.Entries()) {
                allowances += Peer::Received("lobby", 11091)(e) ? 1 : 0;
            }
            EXPECT_EQ(allowances, 2u);  // the wrong code sent nothing
            EXPECT_TRUE(WaitFor([&] { return dlg.Text(CLobbyDlg::kGoldText).text == "55000"; }));

            // A card, taken once.
            CRechargeDlg* card = dlg.RechargeDlg();
            ClickButton(&dlg, dlg.ButtonGroup(), 1023);
            ASSERT_TRUE(WaitFor([&] { return card->isVisible(); }));
            TypeInto(card->PasswordEdit(), "card2024");
            TypeInto(card->CodeEdit(), QString::fromStdString(card->ShownCode()));
            ClickButton(card, card->Buttons(), CRechargeDlg::kOkBtn);
            EXPECT_TRUE(boxSaid("充值成功"));
            EXPECT_GE(platform.Heard("lobby", 11120, login), 0);

            // The recharge page asks the host for the page of this account.
            ClickButton(&dlg, dlg.ButtonGroup(), 1014);
            ASSERT_TRUE(WaitFor([&] { return dlg.RechargeWnd()->isVisible(); }));
            const long page = platform.Heard(Heard("config", 0, "path", "/recharge.html"));
            ASSERT_GE(page, 0);
            EXPECT_EQ(platform.Entry(page).Field("query"), "username=tester&userid=10001");

            // Tasks: the tabs' badges; accepting the open one, claiming the claimable one.
            ClickButton(&dlg, dlg.ButtonGroup(), 1021);
            CTaskDlg* task = dlg.TaskDlg();
            ASSERT_NE(task, nullptr);
            ASSERT_TRUE(task->isVisible());
            EXPECT_EQ(task->Buttons()->GetButtonNumber(CTaskDlg::kTabAll), 4);
            EXPECT_EQ(task->Buttons()->GetButtonNumber(CTaskDlg::kTabWait), 1);
            EXPECT_EQ(task->Buttons()->GetButtonNumber(CTaskDlg::kTabFinish), 2);
            CTaskListWnd* list = task->TaskList();
            // A row below the list's bottom is scrolled to with the wheel first, as the player
            // must.
            auto clickRow = [&](int id) {
                ASSERT_EQ(list->Rows().count(id), 1u) << id;
                const Rect r = list->Rows().at(id).buttonRect;
                auto at = [&] {
                    return QPoint((r.left + r.right) / 2,
                                  (r.top + r.bottom) / 2 - list->ScrollOffset());
                };
                for (int notch = 0; notch < 20 && !list->rect().contains(at()); ++notch) {
                    Testing::Wheel(list, list->rect().center(), at().y() < 0 ? 1 : -1);
                }
                ASSERT_TRUE(list->rect().contains(at())) << id;
                Click(list, at());
            };
            clickRow(302);
            const long accepted = platform.Heard(Heard("lobby", 120, "value4", "302"), login);
            ASSERT_GE(accepted, 0);
            EXPECT_EQ(platform.Entry(accepted).Field("value1"), "0");
            EXPECT_TRUE(WaitFor([&] { return list->Rows().at(302).status == 1; }));
            clickRow(304);
            EXPECT_TRUE(boxSaid("恭喜，任务：十局达人 \n已完成,请在邮箱查收奖励"));
            EXPECT_TRUE(WaitFor([&] { return mail->Store().Mails().size() == 13; }));

            // The wheel: a spin takes a ticket, and the pointer rests on the prize (3 at 90
            // degrees) once its timer has been stepped through the spin.
            ClickButton(&dlg, dlg.ButtonGroup(), 1026);
            CBigWheelDlg* wheel = dlg.BigWheelDlg();
            ASSERT_NE(wheel, nullptr);
            ASSERT_TRUE(wheel->isVisible());
            const int tickets = bag->GetPropCount(200);
            ClickButton(wheel, wheel->Buttons(), CBigWheelDlg::kStartBtn);
            const long spun = platform.Heard("lobby", 11130, login);
            ASSERT_GE(spun, 0);
            ASSERT_TRUE(WaitFor([&] { return wheel->Spin().GetState() != CWheelSpin::kIdle; }));
            for (int i = 0; i < 200 && wheel->Spin().GetState() != CWheelSpin::kFullSpeed; ++i) {
                wheel->OnSpinTimer();
            }
            ASSERT_EQ(wheel->Spin().GetState(), CWheelSpin::kFullSpeed);
            ClickButton(wheel, wheel->Buttons(), CBigWheelDlg::kStopBtn);
            for (int i = 0; i < 1000 && wheel->Spin().GetState() != CWheelSpin::kIdle; ++i) {
                wheel->OnSpinTimer();
            }
            ASSERT_EQ(wheel->Spin().GetState(), CWheelSpin::kIdle);
            const double rest = std::fmod(std::fmod(wheel->Spin().Angle(), 360.0) + 360.0, 360.0);
            EXPECT_NEAR(rest, 90.0, 0.05);
            EXPECT_TRUE(boxSaid("恭喜您获得三等奖"));
            EXPECT_GE(platform.Heard(Heard("lobby", 20, "mask", "16"), spun), 0);
            EXPECT_TRUE(WaitFor([&] { return bag->GetPropCount(200) == tickets - 1; }));
        });
        EXPECT_TRUE(systemBoxes.empty());
    });
}

// The places of the main screen's pop-ups, as the window system has them and as the screen shows
// them; on a real display as well, where windows are placed by the display server.
class ServicesOnScreen : public RoadTest::LobbyRoad {
  protected:
    static bool OnXcb() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    // What the whole screen shows at area (screen coordinates): on a real display only.
    static QImage ScreenAt(const QRect& area) {
        Testing::Settle();
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }

    // Saves what the screen shows at area as test-grabs/<test name>.screen.png.
    static void SaveScreen(const QRect& area) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString dir = QString::fromUtf8(std::getenv("LOBBY_BINARY_DIR")) + "/test-grabs";
        QDir().mkpath(dir);
        ScreenAt(area).save(dir + "/" + QString::fromUtf8(info->test_suite_name()) + "." +
                            QString::fromUtf8(info->name()) + ".screen.png");
    }

    // The gift bag stands where the main window put it, its frame 107 left of and 70 above it,
    // both as the window system has them and, on a real display, on the screen: the frame's
    // picture around the dialog, the dialog's own close button on top of it.
    void ExpectGiftBagInPlace(CLobbyDlg& dlg, CGiftBagDlg* gift) {
        CPngDlg* frame = gift->Frame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(WaitFor([&] { return gift->isVisible() && frame->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gift));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size = gift->frameGeometry().size();
        const QPoint want(std::clamp(dlg.x() + 340, area.left(), area.right() + 1 - size.width()),
                          std::clamp(dlg.y() + 330, area.top(), area.bottom() + 1 - size.height()));
        const QPoint frameWant = want + CGiftBagDlg::kFrameOffset;
        // The display server's configure notices come after the show: they are let in first.
        QTest::qWait(200);
        Testing::Settle();
        EXPECT_EQ(gift->windowHandle()->framePosition(), want);
        EXPECT_EQ(frame->windowHandle()->framePosition(), frameWant);
        EXPECT_EQ(frame->frameGeometry().topLeft(), frameWant);
        if (OnXcb()) {
            // The frame's own pixels in its left margin, beside the dialog.
            const QImage picture(QString::fromStdString(home.File("resource/giftbag/pngbkg.png")));
            ASSERT_FALSE(picture.isNull());
            const QRect margin(40, -CGiftBagDlg::kFrameOffset.y() + 60, 12, 12);
            const QImage own = picture.convertToFormat(QImage::Format_ARGB32).copy(margin);
            const bool frameShown = QTest::qWaitFor(
                [&] { return ScreenAt(margin.translated(frameWant)) == own; }, 3000);
            EXPECT_TRUE(frameShown) << "the gift bag's frame is not around it on the screen";
            if (!frameShown) SaveScreen(QGuiApplication::primaryScreen()->geometry());
            const QPoint close =
                gift->Buttons()->GetButtonRect(CGiftBagDlg::kCloseBtn).ToQRect().center();
            EXPECT_TRUE(LobbyTest::ShowsItself(gift, close));
        }
        Testing::SaveScreenIfFailed(&dlg);
    }
};

TEST_F(ServicesOnScreen, TheGiftBagAndItsFrameStandInPlaceAfterTheAccountIsChanged) {
    // The change of account starts the lobby program again, a process of its own on the same
    // program folder: here the second child process.
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path()));
        std::vector<std::string> started;
        std::vector<int> exits;
        CLobbyApp::SetExitFunction([&](int code) { exits.push_back(code); });
        RunLobby([&](CLobbyDlg& dlg) {
            boxes.forward = &dlg.MsgBoxes();
            dlg.SetMsgBoxTarget(&boxes);
            dlg.SetProgramStarter([&](const std::string& program) {
                started.push_back(program);
                return true;
            });
            TypeAndLogIn(dlg, "tester", "123456");
            CGiftBagDlg* gift = dlg.GiftBagDlg();
            ASSERT_NE(gift, nullptr);
            ASSERT_NO_FATAL_FAILURE(ExpectGiftBagInPlace(dlg, gift));
            ClickButton(gift, gift->Buttons(), CGiftBagDlg::kCloseBtn);
            EXPECT_FALSE(gift->isVisible());
            EXPECT_FALSE(gift->Frame()->isVisible());
            // The main window's close button asks; the player changes the account.
            ClickButton(&dlg, dlg.ButtonGroup(), 1001);
            AnswerBox(dlg, "再玩会，会有更多惊喜哦^_^", CMsgbox::kChangeAcct);
            ASSERT_TRUE(WaitFor([&] { return !exits.empty(); }));
        });
        EXPECT_EQ(started.size(), 1u);
        EXPECT_EQ(exits, std::vector<int>{0});
    });
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path()));
        RunLobby([&](CLobbyDlg& dlg) {
            boxes.forward = &dlg.MsgBoxes();
            dlg.SetMsgBoxTarget(&boxes);
            TypeAndLogIn(dlg, "tester", "123456");
            const long login = platform.Heard("lobby", 11001);
            ASSERT_GE(login, 0);
            CGiftBagDlg* gift = dlg.GiftBagDlg();
            ASSERT_NE(gift, nullptr);
            ASSERT_NO_FATAL_FAILURE(ExpectGiftBagInPlace(dlg, gift));
            // The gift page lies in the dialog's page area and was asked for; the claim answers.
            HtmlViewNoScroll* view = gift->View();
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->isVisible());
            EXPECT_EQ(view->geometry(), QRect(17, 30, 281, 82));
            EXPECT_GE(platform.Heard(Heard("config", 0, "path", "/giftbag.html")), 0);
            ClickButton(gift, gift->Buttons(), CGiftBagDlg::kClaimBtn);
            EXPECT_GE(platform.Heard("lobby", 11093, login), 0);
            ASSERT_TRUE(WaitFor([&] { return boxes.Has("领取5000金币成功，请在银行查收"); }));
            AnswerBox(dlg, "领取5000金币成功，请在银行查收");
            EXPECT_FALSE(gift->isVisible());
            EXPECT_FALSE(gift->Frame()->isVisible());
            // The allowance opens over the main window, on top, and its close button answers.
            CGetLowDlg* low = dlg.GetLowDlg();
            ClickButton(&dlg, dlg.ButtonGroup(), 1022);
            ASSERT_TRUE(WaitFor([&] { return low->isVisible(); }));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(low));
            EXPECT_TRUE(dlg.frameGeometry().contains(low->frameGeometry()));
            const QPoint lowClose =
                low->Buttons()->GetButtonRect(CGetLowDlg::kCloseBtn).ToQRect().center();
            if (OnXcb()) {
                EXPECT_TRUE(LobbyTest::ShowsItself(low, lowClose));
            }
            ClickButton(low, low->Buttons(), CGetLowDlg::kCloseBtn);
            EXPECT_TRUE(WaitFor([&] { return !low->isVisible(); }));
            // The recharge page takes its place in the main window and asks for this account.
            ClickButton(&dlg, dlg.ButtonGroup(), 1014);
            CRechargeWnd* recharge = dlg.RechargeWnd();
            ASSERT_TRUE(WaitFor([&] { return recharge->isVisible(); }));
            EXPECT_EQ(recharge->window(), &dlg);
            EXPECT_EQ(recharge->pos(), QPoint(226, 187));
            const long page = platform.Heard(Heard("config", 0, "path", "/recharge.html"), login);
            ASSERT_GE(page, 0);
            EXPECT_EQ(platform.Entry(page).Field("query"), "username=tester&userid=10001");
            Testing::SaveScreenIfFailed(&dlg);
        });
        EXPECT_TRUE(systemBoxes.empty());
    });
}

}  // namespace
