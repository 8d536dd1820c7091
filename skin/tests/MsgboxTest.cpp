// The message box: button layouts, refused button sets, answers with their context, and a
// notice that the owner puts on the box while it handles an answer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skin/Msgbox.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"

namespace {

const QColor kBackground(40, 70, 100);
const QColor kFaces[] = {QColor(250, 0, 0), QColor(0, 250, 0), QColor(0, 0, 250)};
// The normal frame of each answer button, by id.
const std::map<int, QColor> kButtonColours = {
    {1002, QColor(200, 10, 10)},  {1003, QColor(10, 200, 10)},  {1004, QColor(10, 10, 200)},
    {1005, QColor(200, 200, 10)}, {1006, QColor(200, 10, 200)}, {1007, QColor(10, 200, 200)},
    {1008, QColor(120, 60, 30)},
};
const std::map<int, const char*> kStrips = {
    {1002, "btn_ok.png"},     {1003, "btn_cancel.png"}, {1004, "btn_recharge.png"},
    {1005, "btn_getlow.png"}, {1006, "btn_buy.png"},    {1007, "btn_quitlobby.png"},
    {1008, "btn_chgact.png"},
};
constexpr int kAnswerIds[] = {1002, 1003, 1004, 1005, 1006, 1007, 1008};
// The one flag of a set that names no button.
constexpr auto kNoButton = static_cast<MsgBoxButtons>(0x40);
constexpr Rect kTextRect{80, 65, 295, 91};

struct Answer {
    UINT id;
    int button;
    MsgboxContext context;
};

class MsgboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("common"));
        ASSERT_TRUE(QDir(root.path()).mkpath("msgbox"));
        ASSERT_TRUE(QFile::copy(
            QString::fromStdString(SkinTest::BinaryDir() + "resource/common/btn_cls.png"),
            root.filePath("common/btn_cls.png")));
        SkinTest::WriteStrip(root, "msgbox/msgbox.png", 360, 160, 1, 1, {kBackground});
        SkinTest::WriteStrip(root, "msgbox/face.png", 48, 48, 3, 1,
                             {kFaces[0], kFaces[1], kFaces[2]});
        for (const auto& [id, file] : kStrips) {
            SkinTest::WriteStrip(root, QString("msgbox/") + file, 90, 28, 4, 1,
                                 {kButtonColours.at(id), QColor(255, 255, 255), QColor(0, 0, 0),
                                  QColor(128, 128, 128)});
        }
        QFile config(root.filePath("msgbox/config.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[config]\ntextcolor=255,255,0\n");
        config.close();
        folder = root.filePath("msgbox").toStdString() + "\\";

        owner.resize(800, 600);
        owner.move(100, 50);
        owner.show();
        owner.onMessage = [this](UINT id, WPARAM wParam, LPARAM lParam) -> LRESULT {
            answers.push_back(
                {id, static_cast<int>(wParam), *reinterpret_cast<const MsgboxContext*>(lParam)});
            if (duringAnswer) duringAnswer();
            return 0;
        };
        box = std::make_unique<CMsgbox>(&owner);
        box->Init(folder);
    }

    void TearDown() override { Testing::SaveScreenIfFailed(box.get()); }

    // The answer buttons shown, with their left edges.
    std::map<int, int> ShownButtons() const {
        std::map<int, int> shown;
        for (int id : kAnswerIds) {
            if (box->Buttons()->IsButtonVisible(id)) {
                const Rect r = box->Buttons()->GetButtonRect(id);
                EXPECT_EQ(r.top, 120) << id;
                shown[id] = r.left;
            }
        }
        return shown;
    }

    void ClickButton(int id) {
        const Rect r = box->Buttons()->GetButtonRect(id);
        Testing::Click(box.get(), QPoint(r.left + 5, r.top + 5));
    }

    QTemporaryDir root;
    std::string folder;
    SkinTest::OwnerRecorder owner;
    std::vector<Answer> answers;
    std::function<void()> duringAnswer;
    std::unique_ptr<CMsgbox> box;
};

TEST_F(MsgboxTest, InitSizesTheBoxToItsPictureAndHidesTheAnswers) {
    EXPECT_EQ(box->size(), QSize(361, 161));
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(box->Buttons()->IsButtonVisible(1001));
    EXPECT_EQ(box->Buttons()->GetButtonRect(1001), (Rect{332, 5, 353, 26}));
    for (int id : kAnswerIds) {
        EXPECT_FALSE(box->Buttons()->IsButtonVisible(id)) << id;
        EXPECT_EQ(box->Buttons()->GetButtonSize(id), QSize(90, 28)) << id;
    }
}

TEST_F(MsgboxTest, ButtonSetsArePlacedInTableOrderWithCancelLast) {
    using B = MsgBoxButtons;
    struct Case {
        MsgBoxButtons buttons;
        std::map<int, int> shown;  // id -> left
    };
    const Case cases[] = {
        {B::Ok, {{1002, 135}}},
        {B::OkCancel, {{1002, 70}, {1003, 214}}},
        {B::QuitChangeCancel, {{1007, 30}, {1008, 135}, {1003, 240}}},
        {B::RechargeGetLow | B::Buy, {{1004, 30}, {1005, 135}, {1006, 240}}},
        {B::BuyCancel, {{1006, 70}, {1003, 214}}},
        {B::Ok | kNoButton, {{1002, 135}}},
        {B::Cancel, {{1003, 135}}},
    };
    for (const Case& c : cases) {
        const int flags = static_cast<int>(c.buttons);
        EXPECT_TRUE(box->ShowMessage(MsgBoxCode::Notice, 0, "", 0, c.buttons, "text")) << flags;
        EXPECT_EQ(ShownButtons(), c.shown) << std::hex << flags;
        EXPECT_TRUE(box->isVisible());
        // Each shown button draws its own strip where it stands.
        const QImage shot = Testing::ScreenImage(box.get());
        for (const auto& [id, left] : c.shown) {
            EXPECT_EQ(shot.pixelColor(left + 2, 122), kButtonColours.at(id)) << id;
        }
    }
}

TEST_F(MsgboxTest, RefusedButtonSetsLeaveAShownBoxUnchanged) {
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::LockMachine, 42, "room", 2, MsgBoxButtons::OkCancel,
                                 "第一个问题"));
    using B = MsgBoxButtons;
    const MsgBoxButtons all = B::Ok | B::Recharge | B::GetLow | B::Buy | B::QuitLobby |
                              B::ChangeAcct | B::Cancel | kNoButton;
    const MsgBoxButtons refused[] = {MsgBoxButtons{}, kNoButton, B::Ok | B::RechargeGetLow | B::Buy,
                                     all, B::GetLow | B::Buy | B::QuitLobby | B::ChangeAcct};
    for (const MsgBoxButtons buttons : refused) {
        EXPECT_FALSE(box->ShowMessage(MsgBoxCode::Notice, 1, "other", 0, buttons, "另一个"))
            << static_cast<int>(buttons);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->Context().code, MsgBoxCode::LockMachine);
        EXPECT_EQ(box->Context().param, 42);
        EXPECT_EQ(box->Context().extra, "room");
        EXPECT_EQ(box->FaceIndex(), 2);
        EXPECT_EQ(box->Text(), "第一个问题");
        EXPECT_EQ(ShownButtons(), (std::map<int, int>{{1002, 70}, {1003, 214}}));
    }
    EXPECT_TRUE(answers.empty());

    CMsgbox hidden(&owner);
    hidden.Init(folder);
    EXPECT_FALSE(hidden.ShowMessage(MsgBoxCode::Notice, 0, "", 0, MsgBoxButtons{}, "x"));
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_EQ(hidden.Text(), "");
}

TEST_F(MsgboxTest, EveryWayOfAnsweringSendsItsIdWithTheContextAndHides) {
    struct Case {
        MsgBoxButtons buttons;
        std::function<void()> act;
        int answer;
    };
    const Case cases[] = {
        {MsgBoxButtons::OkCancel, [this] { ClickButton(1002); }, 1002},
        {MsgBoxButtons::OkCancel, [this] { ClickButton(1003); }, 1003},
        {MsgBoxButtons::OkCancel, [this] { ClickButton(1001); }, 1001},
        {MsgBoxButtons::QuitChangeCancel, [this] { ClickButton(1008); }, 1008},
        // Enter and Esc answer 1002 and 1003 even when those buttons are not shown.
        {MsgBoxButtons::Buy, [this] { Testing::Key(box.get(), Qt::Key_Return); }, 1002},
        {MsgBoxButtons::Buy, [this] { Testing::Key(box.get(), Qt::Key_Escape); }, 1003},
    };
    // The box hands back any code, also one the lobby does not ask with.
    int value = 100;
    for (const Case& c : cases) {
        const auto code = static_cast<MsgBoxCode>(value);
        answers.clear();
        ASSERT_TRUE(box->ShowMessage(code, value * 2, "extra", 1, c.buttons, "问题"));
        c.act();
        ASSERT_EQ(answers.size(), 1u) << c.answer;
        EXPECT_EQ(answers[0].id, WM_LOBBY_MSGBOXRESULT);
        EXPECT_EQ(answers[0].button, c.answer);
        EXPECT_EQ(answers[0].context.code, code);
        EXPECT_EQ(answers[0].context.param, value * 2);
        EXPECT_EQ(answers[0].context.extra, "extra");
        EXPECT_FALSE(box->isVisible());
        // A hidden box keeps its last question.
        EXPECT_EQ(box->Context().code, code);
        ++value;
    }
    // A press on a hidden answer button's place is a press on the background.
    answers.clear();
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Quit, 0, "", 0, MsgBoxButtons::Ok, "x"));
    Testing::Click(box.get(), QPoint(75, 125));  // where OK of OK and cancel was
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(box->isVisible());
}

TEST_F(MsgboxTest, ANoticeShownByTheAnswerHandlerStaysOnTheBox) {
    // The pool's only box: the handler's notice must land on it and stay.
    duringAnswer = [this] {
        box->ShowMessage(MsgBoxCode::Notice, 0, "", 0, MsgBoxButtons::Ok, "已退出房间");
    };
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::LeaveRoom, 17, "", 0, MsgBoxButtons::OkCancel,
                                 "确定离开房间吗？"));
    ClickButton(1002);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].context.code, MsgBoxCode::LeaveRoom);
    EXPECT_EQ(answers[0].context.param, 17);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Context().code, MsgBoxCode::Notice);
    EXPECT_EQ(box->Text(), "已退出房间");
    EXPECT_EQ(ShownButtons(), (std::map<int, int>{{1002, 135}}));
}

TEST_F(MsgboxTest, ASecondQuestionReplacesTheFirstAndAnEmptyTextKeepsTheOld) {
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Quit, 10, "a", 0, MsgBoxButtons::OkCancel, "第一"));
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::StandUp, 20, "b", 1, MsgBoxButtons::Ok, ""));
    EXPECT_EQ(box->Text(), "第一");
    EXPECT_EQ(ShownButtons(), (std::map<int, int>{{1002, 135}}));
    ClickButton(1002);
    ASSERT_EQ(answers.size(), 1u);  // the first question is never answered
    EXPECT_EQ(answers[0].context.code, MsgBoxCode::StandUp);
    EXPECT_EQ(answers[0].context.extra, "b");
}

TEST_F(MsgboxTest, PaintsTheChosenFaceAndTheTextCentredOnTheOwner) {
    for (int face = 0; face < 3; ++face) {
        ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Notice, 0, "", face, MsgBoxButtons::Ok,
                                     "网络异常，请尝试重新登录"));
        const QImage shot = Testing::ScreenImage(box.get());
        EXPECT_EQ(shot.pixelColor(30, 55), kFaces[face]) << face;
        EXPECT_EQ(shot.pixelColor(72, 97), kFaces[face]) << face;
        EXPECT_EQ(shot.pixelColor(74, 55), kBackground);  // 25 + 48 is past the face
        EXPECT_GT(SkinTest::CountNear(shot, kTextRect.ToQRect(), QColor(255, 255, 0)), 40);
        // Nothing of the text outside its rectangle.
        EXPECT_EQ(SkinTest::CountOther(shot, QRect(80, 91, 215, 20), kBackground), 0);
        EXPECT_EQ(SkinTest::CountOther(shot, QRect(80, 52, 215, 13), kBackground), 0);
    }
    // A face index outside the strip draws no face.
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Notice, 0, "", 7, MsgBoxButtons::Ok, "x"));
    EXPECT_EQ(Testing::ScreenImage(box.get()).pixelColor(30, 55), kBackground);

    const QRect o = owner.frameGeometry();
    EXPECT_EQ(box->pos(), QPoint((o.left() * 2 + o.width()) / 2 - 361 / 2,
                                 (o.top() * 2 + o.height()) / 2 - 161 / 2));
}

// A box built holds none of its pictures; shown, its background and face strip; hidden, none
// again, and shown again it paints the same.
TEST_F(MsgboxTest, PicturesAreDecodedWhenTheBoxShowsAndLetGoWhenItHides) {
    const size_t built = SkinImageCacheSize();
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Notice, 0, "", 1, MsgBoxButtons::Ok, "x"));
    // Between the rows of the rounded corners, whose half-transparent pixels show what the
    // window's off-screen picture held before it painted (unset memory, once it was let go).
    const QRect inside = box->rect().adjusted(0, 8, 0, -8);
    const QImage first = Testing::ScreenImage(box.get()).copy(inside);
    EXPECT_EQ(first.pixelColor(30, 55 - 8), kFaces[1]);
    EXPECT_EQ(SkinImageCacheSize(), built + 2);
    box->hide();
    EXPECT_EQ(SkinImageCacheSize(), built);
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Notice, 0, "", 1, MsgBoxButtons::Ok, "x"));
    EXPECT_EQ(Testing::ScreenImage(box.get()).copy(inside), first);
}

TEST_F(MsgboxTest, ASkinSwitchReplacesThePicturesButKeepsTheSize) {
    ASSERT_TRUE(QDir(root.path()).mkpath("other"));
    SkinTest::WriteStrip(root, "other/msgbox.png", 300, 100, 1, 1, {QColor(9, 9, 9)});
    SkinTest::WriteStrip(root, "other/face.png", 20, 20, 3, 1, {QColor(1, 2, 3)});
    SkinTest::WriteStrip(root, "other/btn_ok.png", 90, 28, 4, 1, {QColor(77, 0, 0)});
    box->SetSkin(root.filePath("other").toStdString() + "/");
    EXPECT_EQ(box->size(), QSize(361, 161));
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Notice, 0, "", 0, MsgBoxButtons::Ok, ""));
    const QImage shot = Testing::ScreenImage(box.get());
    EXPECT_EQ(shot.pixelColor(150, 20), QColor(9, 9, 9));
    EXPECT_EQ(shot.pixelColor(70, 95), QColor(1, 2, 3));  // the new face fills the old rectangle
    EXPECT_EQ(shot.pixelColor(137, 122), QColor(77, 0, 0));
    // A strip missing from the new skin leaves its button without a picture.
    EXPECT_EQ(box->Buttons()->GetButtonSize(1003), QSize());
}

TEST_F(MsgboxTest, WithoutAnOwnerAnAnswerOnlyHides) {
    CMsgbox lone(nullptr);
    lone.Init(folder);
    ASSERT_TRUE(lone.ShowMessage(MsgBoxCode::Notice, 0, "", 0, MsgBoxButtons::Ok, "x"));
    Testing::Key(&lone, Qt::Key_Return);
    EXPECT_FALSE(lone.isVisible());
    EXPECT_TRUE(answers.empty());
}

TEST_F(MsgboxTest, TheDefaultSkinHasEveryPictureAndTheTextColour) {
    CMsgbox skinned(&owner);
    skinned.Init(SkinTest::BinaryDir() + "resource/msgbox/");
    EXPECT_EQ(skinned.size(), QSize(361, 161));
    for (int id : kAnswerIds) {
        const QSize size = skinned.Buttons()->GetButtonSize(id);
        EXPECT_FALSE(size.isEmpty()) << id;
        // Three buttons side by side fit between the box's edges.
        EXPECT_LE(240 + size.width(), 360) << id;
    }
    ASSERT_TRUE(skinned.ShowMessage(MsgBoxCode::Notice, 0, "", 1, MsgBoxButtons::QuitChangeCancel,
                                    "默认皮肤"));
    const QImage shot = Testing::ScreenImage(&skinned);
    EXPECT_NE(shot.pixelColor(30, 55), shot.pixelColor(200, 20));  // a face is drawn
    const COLORREF text =
        IniReadColor("config", "textcolor", SkinTest::BinaryDir() + "resource/msgbox/config.ini");
    EXPECT_NE(ToQColor(text), shot.pixelColor(200, 20));  // readable on the background
    EXPECT_GT(SkinTest::CountNear(shot, kTextRect.ToQRect(), ToQColor(text)), 40);
}

// Ink of a text: the rows it covers and its pixels, counted where a pixel is close to the text
// colour.
struct Ink {
    int pixels = 0;
    int top = -1;
    int bottom = -1;  // the last row with ink
};

Ink InkOf(const QImage& image, const QRect& area, const QColor& colour) {
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int row =
            SkinTest::CountNear(image, QRect(area.left(), y, area.width(), 1), colour, 60);
        if (row == 0) continue;
        ink.pixels += row;
        if (ink.top < 0) ink.top = y;
        ink.bottom = y;
    }
    return ink;
}

// Two lines of the box's texts, in the default skin: every line reaches the screen whole, as the
// same text drawn without any bound shows it.
TEST_F(MsgboxTest, TwoLinesOfTextShowWholeInTheDefaultSkin) {
    const std::string skin = SkinTest::BinaryDir() + "resource/msgbox/";
    CMsgbox skinned(&owner);
    skinned.Init(skin);
    const QColor text = ToQColor(IniReadColor("config", "textcolor", skin + "config.ini"));
    const QFont* font = GetFont("宋体,13,0");
    ASSERT_NE(font, nullptr);
    const char* texts[] = {
        "确定帐号与本机锁定？\n(锁定后帐号只能在本机登陆)",
        "存入金币不能大于当前现持金币(53000)，请重新输入。",
        "购买成功\n请在背包中查收",
        "测试游戏更新完成\n请重新进入房间",
    };
    for (const char* message : texts) {
        ASSERT_TRUE(skinned.ShowMessage(MsgBoxCode::Notice, 0, "", 0, MsgBoxButtons::Ok, message));
        // The same text, unbounded below, on a plain ground of the box's colour.
        QImage whole(kTextRect.right - kTextRect.left, 120, QImage::Format_ARGB32);
        const QImage shot = Testing::ScreenImage(&skinned);
        whole.fill(shot.pixelColor(kTextRect.left - 5, kTextRect.top + 10));
        {
            QPainter painter(&whole);
            painter.setFont(*font);
            painter.setPen(text);
            painter.drawText(whole.rect(),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip,
                             QString::fromUtf8(message));
        }
        const Ink want = InkOf(whole, whole.rect(), text);
        ASSERT_GT(want.bottom - want.top, QFontMetrics(*font).height()) << message << ": two lines";
        // Above the buttons, below the face's top.
        const QRect band(kTextRect.left, kTextRect.top, whole.width(), 120 - kTextRect.top);
        const Ink got = InkOf(shot, band, text);
        EXPECT_GE(got.bottom - kTextRect.top, want.bottom - 1) << message;
        EXPECT_GE(got.pixels, want.pixels * 9 / 10) << message;
        Testing::SaveScreenIfFailed(&skinned);
    }
}

// What lies on top, on a real display: the offscreen platform keeps no stacking.
class MsgboxOnScreen : public MsgboxTest {};

TEST_F(MsgboxOnScreen, ABoxAskedAgainLiesOverAWindowOpenedSince) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        GTEST_SKIP() << "the offscreen platform keeps no stacking";
    }
    // A notice left on the screen, then a window opened over its place (the wheel, the shop, a
    // game window).
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Notice, 0, "", 0, MsgBoxButtons::Ok, "第一"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QWidget cover(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    cover.setPalette(palette);
    cover.setAutoFillBackground(true);
    cover.setGeometry(box->frameGeometry().adjusted(-20, -20, 20, 20));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Testing::ScreenImage(&cover).pixelColor(30, 30) == QColor(255, 0, 255); },
        3000));

    // The box takes the next question (the pool's boxes all show): it comes on top.
    ASSERT_TRUE(box->ShowMessage(MsgBoxCode::Notice, 0, "", 0, MsgBoxButtons::Ok, "第二"));
    const bool onTop = QTest::qWaitFor(
        [&] { return Testing::ScreenImage(box.get()).pixelColor(200, 20) == kBackground; }, 3000);
    EXPECT_TRUE(onTop) << "the screen shows "
                       << Testing::ScreenImage(box.get()).pixelColor(200, 20).name().toStdString();
    Testing::SaveScreenIfFailed(box.get());
}

}  // namespace
