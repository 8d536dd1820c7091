// The pop-up menu: its measured size, hover and choice, the margin, the posted choice that
// outlives a refill, and the default icon across skin switches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "skin/MenuDlg.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

// The colours all differ, so a single pixel shows which part of the menu painted it.
constexpr COLORREF kFill = RGB(240, 240, 240);
constexpr COLORREF kBorder = RGB(0, 0, 160);
constexpr COLORREF kHover = RGB(255, 200, 0);
constexpr COLORREF kText = RGB(200, 0, 0);
const QColor kIcon(0, 180, 0);
constexpr char kFont[] = "宋体,12,0";

// What a test reads from a posted choice.
struct Choice {
    // Plain copies, so the tests can look at them after the message has been handled.
    int context1;
    int context2;
    int id;
};

// Gives each test a menu with a skin folder holding only round.png, and an owner that records the
// choices it receives. Tests fill the menu through Open, act on it with real pointer input, then
// wait for the posted choice.
class MenuDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("common"));
        SkinTest::WriteStrip(root, "common/round.png", 10, 10, 1, 1, {kIcon});
        // The path is used as a prefix, so it must end in a separator. Here it is a backslash,
        // while the skin switch test ends its folder with a slash; both have to work.
        folder = root.filePath("common").toStdString() + "\\";
        owner.onMessage = [this](UINT id, WPARAM, LPARAM lParam) -> LRESULT {
            if (id == WM_LOBBY_PLAYERMENU) {
                const auto* c = reinterpret_cast<const PlayerMenuChoice*>(lParam);
                choices.push_back({c->context1, c->context2, c->id});
                // The handler is installed before the menu is built, hence the null check.
                menuShownAtChoice = menu && menu->isVisible();
            }
            return 0;
        };
        menu = std::make_unique<CMenuDlg>(&owner);
        menu->SetListDlgSkin(folder, kFill, kBorder, kHover, kText, GetFont(kFont));
    }

    void TearDown() override { Testing::SaveScreenIfFailed(menu.get()); }

    // Measured in the menu's own font, so the expected widths follow the fonts of the machine
    // rather than fixed numbers.
    static int TextWidth(const char* text) {
        return QFontMetrics(*GetFont(kFont)).horizontalAdvance(QString::fromUtf8(text));
    }

    // Fills, sizes and shows the menu.
    QSize Open(int context1, int context2, const std::vector<MenuItem>& items) {
        // SetItems only reports the size the rows need; the caller has to apply it.
        const QSize size = menu->SetItems(context1, context2, items);
        menu->resize(size);
        menu->move(200, 200);
        menu->show();
        return size;
    }

    void MoveTo(QPoint p) { Testing::MoveTo(menu.get(), p); }

    // One entry per row from the top, 1 for a hovered row and 0 otherwise, so a test also sees
    // that no second row is lit.
    std::vector<int> Hovered() const {
        std::vector<int> hovered;
        for (const auto& row : menu->Rows()) hovered.push_back(row.hovered);
        return hovered;
    }

    QTemporaryDir root;
    std::string folder;
    SkinTest::OwnerRecorder owner;
    std::vector<Choice> choices;
    bool menuShownAtChoice = false;  // whether the menu still showed when the choice came
    // Declared last and so destroyed first, while the owner it was given still exists.
    std::unique_ptr<CMenuDlg> menu;
};

TEST_F(MenuDlgTest, RowsAreAsWideAsTheWidestTextAndTheMenuFitsThem) {
    const int w = TextWidth("踢出桌子");
    // Without this difference the test could not tell the widest text from the first one.
    ASSERT_GT(w, TextWidth("a"));
    const QSize size = menu->SetItems(1, 2, {{nullptr, "a", 6}, {nullptr, "踢出桌子", 5}});
    // The width is the widest text plus 65. The height is 20 a row plus 5, so two rows give 45 and
    // an empty menu gives 5.
    EXPECT_EQ(size, QSize(w + 65, 45));
    ASSERT_EQ(menu->Rows().size(), 2u);
    EXPECT_EQ(menu->Rows()[0].rect, (Rect{2, 2, w + 62, 22}));
    EXPECT_EQ(menu->Rows()[1].rect, (Rect{2, 22, w + 62, 42}));
    EXPECT_EQ(menu->Rows()[0].rect.Width(), w + 60);

    EXPECT_EQ(menu->SetItems(0, 0, {}), QSize(65, 5));
    EXPECT_TRUE(menu->Rows().empty());
}

// The rows cover y from 2 to 21, 22 to 41 and 42 to 61, so the pointer at 30, 5 and 50 lights the
// second, first and third.
TEST_F(MenuDlgTest, HoverFollowsThePointerAndAClickPostsTheRowAndHides) {
    Open(1001, 7, {{nullptr, "邀请游戏", 6}, {nullptr, "踢出桌子", 5}, {nullptr, "加为好友", 1}});
    MoveTo(QPoint(10, 30));
    EXPECT_EQ(Hovered(), (std::vector<int>{0, 1, 0}));
    MoveTo(QPoint(10, 5));
    EXPECT_EQ(Hovered(), (std::vector<int>{1, 0, 0}));
    MoveTo(QPoint(10, 50));
    EXPECT_EQ(Hovered(), (std::vector<int>{0, 0, 1}));
    // Leaving keeps the hover; a new fill starts unhovered.
    Testing::LeaveAll();
    EXPECT_EQ(Hovered(), (std::vector<int>{0, 0, 1}));

    // 61 is the last line of the third row, whose bottom of 62 is exclusive.
    Testing::Click(menu.get(), QPoint(10, 61));
    EXPECT_FALSE(menu->isVisible());
    // Posted: the owner acts after the menu has hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !choices.empty(); }, 5000));
    EXPECT_FALSE(menuShownAtChoice);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].context1, 1001);
    EXPECT_EQ(choices[0].context2, 7);
    EXPECT_EQ(choices[0].id, 1);
    EXPECT_TRUE(owner.got.back().onUiThread);
}

TEST_F(MenuDlgTest, AReleaseOutsideEveryRowDoesNothing) {
    const QSize size = Open(3, 4, {{nullptr, "邀请游戏", 6}, {nullptr, "踢出桌子", 5}});
    // Taken as the width of the wider row: the points at w + 62 and beyond are outside only if the
    // second text is no wider than this one.
    const int w = TextWidth("邀请游戏");
    // Rows start at 2 and their right and bottom edges are exclusive. So x = 1 and y = 1 fall just
    // before them, x = w + 62 and y = 42 just after, and the last point is the panel's far corner.
    const QPoint outside[] = {QPoint(1, 10),
                              QPoint(10, 1),
                              QPoint(10, 42),
                              QPoint(w + 62, 10),
                              QPoint(w + 63, 30),
                              QPoint(10, 43),
                              QPoint(size.width() - 1, size.height() - 1)};
    for (const QPoint p : outside) {
        Testing::Click(menu.get(), p);
        EXPECT_TRUE(menu->isVisible()) << p.x() << "," << p.y();
    }
    // Choices are posted, so a wrong one would still be queued here; it has to be delivered before
    // the list is known to be empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(choices.empty());
    // The row's own edges still choose it.
    Testing::Click(menu.get(), QPoint(2, 41));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return choices.size() == 1 && choices[0].id == 5; }, 5000));
}

// The posted message must carry its own values. If it referred to the menu's current ones, the
// refill would turn 11, 12 and 5 into 21, 22 and 6.
TEST_F(MenuDlgTest, APostedChoiceKeepsItsValuesThroughARefill) {
    Open(11, 12, {{nullptr, "踢出桌子", 5}});
    Testing::Click(menu.get(), QPoint(10, 10));
    // Refilled before the owner handles the message.
    menu->SetItems(21, 22, {{nullptr, "邀请游戏", 6}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !choices.empty(); }, 5000));
    EXPECT_EQ(choices[0].context1, 11);
    EXPECT_EQ(choices[0].context2, 12);
    EXPECT_EQ(choices[0].id, 5);
}

// context1 fills the low 32 bits without sign extension and context2 the high 32. That is why (-1,
// 0) gives 0xFFFFFFFF and not -1, while (-2, -1) sets every upper bit and gives -2.
TEST_F(MenuDlgTest, TheContextPairIsOneSixtyFourBitValue) {
    struct Case {
        int low;
        int high;
        std::int64_t value;
    };
    const Case cases[] = {{5, 0, 5},
                          {-1, 0, 0xFFFFFFFFll},
                          {0, 1, 0x100000000ll},
                          {-2, -1, -2},
                          {0x12345678, 0x7F, 0x7F12345678ll}};
    for (const Case& c : cases) {
        EXPECT_EQ((PlayerMenuChoice{c.low, c.high, 0}.Context64()), c.value) << c.value;
    }
}

TEST_F(MenuDlgTest, WithoutAnOwnerThatTakesPostsAClickOnlyHides) {
    struct PlainOwner : Platform::IMsgReceiver {  // a receiver that is no QObject
        int calls = 0;
        LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return ++calls; }
    } plain;
    // Neither receiver can take a posted message: one is null, the other is not a QObject. The
    // click must still close the menu, and the choice is dropped rather than delivered by a direct
    // call.
    for (Platform::IMsgReceiver* who : {static_cast<Platform::IMsgReceiver*>(nullptr),
                                        static_cast<Platform::IMsgReceiver*>(&plain)}) {
        CMenuDlg lone(who);
        lone.SetListDlgSkin(folder, kFill, kBorder, kHover, kText, GetFont(kFont));
        lone.resize(lone.SetItems(0, 0, {{nullptr, "踢出桌子", 5}}));
        lone.show();
        Testing::Click(&lone, QPoint(10, 10));
        EXPECT_FALSE(lone.isVisible());
    }
    // Gives anything posted by mistake the chance to arrive before the counts are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.calls, 0);
    EXPECT_TRUE(choices.empty());
}

TEST_F(MenuDlgTest, PaintsThePanelTheHoveredRowIconsAndTexts) {
    QImage own(16, 16, QImage::Format_ARGB32_Premultiplied);
    own.fill(QColor(0, 0, 255));
    const QSize size = Open(0, 0, {{nullptr, "邀请游戏", 6}, {&own, "踢出桌子", 5}});
    // Row 1 covers y from 22 to 41, so it is painted hovered and row 0 is not.
    MoveTo(QPoint(40, 30));
    const QImage shot = Testing::ScreenImage(menu.get());
    EXPECT_EQ(shot.pixelColor(0, size.height() / 2), ToQColor(kBorder));
    // The border's right side lies at width - 2, just past the one column of fill that follows the
    // rows.
    EXPECT_EQ(shot.pixelColor(size.width() - 2, size.height() / 2), ToQColor(kBorder));
    EXPECT_EQ(shot.pixelColor(1, 10), ToQColor(kFill));
    // Row 0: the default 10 x 10 icon at (2 + 7, 2 + 5); row 1, hovered: its own 16 x 16 one.
    EXPECT_EQ(shot.pixelColor(9, 7), kIcon);
    EXPECT_EQ(shot.pixelColor(18, 16), kIcon);
    // One pixel left of the icon is still fill, which fixes its left edge at 9.
    EXPECT_EQ(shot.pixelColor(8, 7), ToQColor(kFill));
    // Icons are centred in a 25 x 20 box at the row's left. For 16 x 16 that is (25 - 16) / 2 = 4
    // and (20 - 16) / 2 = 2, so this one covers (6, 24) to (21, 39).
    EXPECT_EQ(shot.pixelColor(6, 24), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(21, 39), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(4, 24), ToQColor(kHover));
    EXPECT_EQ(shot.pixelColor(30, 23), ToQColor(kHover));
    EXPECT_GT(SkinTest::CountNear(shot, QRect(35, 6, size.width() - 40, 14), ToQColor(kText)), 15);
    EXPECT_GT(SkinTest::CountNear(shot, QRect(35, 26, size.width() - 40, 14), ToQColor(kText)), 15);
    // The icon's part of the row holds no text.
    EXPECT_EQ(SkinTest::CountNear(shot, QRect(3, 3, 30, 18), ToQColor(kText), 10), 0);
}

// SetListDlgSkin loads the default icon. SetSkin replaces one that is loaded, but on a menu that
// has none it changes the colours alone.
TEST_F(MenuDlgTest, TheDefaultIconFollowsSkinSwitchesOnlyOnceLoaded) {
    ASSERT_TRUE(QDir(root.path()).mkpath("other"));
    SkinTest::WriteStrip(root, "other/round.png", 10, 10, 1, 1, {QColor(90, 0, 90)});
    const std::string other = root.filePath("other").toStdString() + "/";

    Open(0, 0, {{nullptr, "邀请游戏", 6}});
    menu->SetSkin(other, kFill, kBorder, kHover, RGB(0, 0, 0));
    // The row drawn after the switch uses the new picture (its old one is gone).
    EXPECT_EQ(Testing::ScreenImage(menu.get()).pixelColor(10, 8), QColor(90, 0, 90));

    CMenuDlg fresh(&owner);
    fresh.SetSkin(folder, kFill, kBorder, kHover, kText);  // colours only
    EXPECT_EQ(fresh.DefaultIcon(), nullptr);
    fresh.resize(fresh.SetItems(0, 0, {{nullptr, "邀请游戏", 6}}));
    fresh.move(200, 200);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    // The same pixel that showed the icon above is plain fill here.
    EXPECT_EQ(Testing::ScreenImage(&fresh).pixelColor(10, 8), ToQColor(kFill));

    // A missing round.png leaves rows without an icon.
    CMenuDlg bare(&owner);
    bare.SetListDlgSkin(root.path().toStdString() + "/nothing/", kFill, kBorder, kHover, kText,
                        nullptr);
    EXPECT_EQ(bare.DefaultIcon(), nullptr);
}

TEST_F(MenuDlgTest, LosingTheFocusHidesTheMenu) {
    Open(0, 0, {{nullptr, "邀请游戏", 6}});
    menu->activateWindow();
    // The menu has to be active first, or there would be no focus to lose when the owner's window
    // takes over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get()));
    owner.show();
    owner.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 5000));
    EXPECT_TRUE(choices.empty());
}

// Reads the installed resources instead of the fixture's folder; the local root hides the member
// of that name.
TEST_F(MenuDlgTest, TheDefaultSkinHasTheIconAndDistinctColours) {
    const std::string root = SkinTest::BinaryDir() + "resource/";
    const std::string config = root + "Lobby\\config.ini";
    const COLORREF fill = IniReadColor("menudlg", "bkgcolor", config);
    const COLORREF border = IniReadColor("menudlg", "bordercolor", config);
    const COLORREF hover = IniReadColor("menudlg", "oncolor", config);
    const COLORREF text = IniReadColor("menudlg", "textcolor", config);
    // Equal colours would make the text unreadable, or the hovered row or the border invisible.
    EXPECT_NE(fill, text);
    EXPECT_NE(fill, hover);
    EXPECT_NE(fill, border);
    CMenuDlg skinned(&owner);
    skinned.SetListDlgSkin(root + "common\\", fill, border, hover, text, GetFont(kFont));
    ASSERT_NE(skinned.DefaultIcon(), nullptr);
    // A larger icon would stick out of the 25 x 20 box it is centred in.
    EXPECT_LE(skinned.DefaultIcon()->width(), 25);
    EXPECT_LE(skinned.DefaultIcon()->height(), 20);
}

}  // namespace
