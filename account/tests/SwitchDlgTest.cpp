// The skin chooser: the cells of its list, the names it leaves out, a click on a present, an
// absent and the current skin, hover and drag, and a skin switch with a reordered list.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/SwitchDlg.h"
#include "account/tests/AccountFixture.h"
#include "account/tests/LoginFixture.h"
#include "account/tests/RecordingOwners.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "testing/WindowSystem.h"

namespace {

using AccountTest::WriteStripFile;

// Frames of 100 x 80: normal, hover, current, a colour each by the skin's number.
QColor FrameColour(int skin, int frame) { return QColor(40 * skin, 60 + 60 * frame, 30); }

class TestSwitchDlg : public CSwitchDlg {
  public:
    void StartDrag() override { ++drags; }
    int drags = 0;
};

// Records the package names sent with WM_LOBBY_UPDATEPACKAGE.
class PackageRecorder : public QWidget, public Platform::IMsgReceiver {
  public:
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM /*lParam*/) override {
        if (id == WM_LOBBY_UPDATEPACKAGE) names.emplace_back(reinterpret_cast<const char*>(wParam));
        return 0;
    }
    std::vector<std::string> names;
};

class SwitchDlgTest : public AccountTest::AccountHome {
  protected:
    void SetUp() override {
        g_skinNames.clear();  // the list of every chooser made in this process so far
        lobby.boxTarget = &boxes;
        dlg.SetAccountOwner(&lobby);
        WriteSkin("a", "s1,s2,..\\x,s1,a b,,s3,s4,s5");
        dlg.SetOwner(&owner);
    }
    void TearDown() override { g_skinNames.clear(); }
    // <home><root>/switch/ with thumbnails s1 to s5 and the list given.
    void WriteSkin(const std::string& root, const std::string& skins) {
        const std::string folder = home.File(root) + "/switch/";
        WriteStripFile(folder + "bkg.png", 510, 320, 1, 1, {QColor(5, 5, 5)});
        WriteStripFile(home.File(root) + "/common/btn_cls.png", 20, 20, 4, 1, {QColor(250, 0, 0)});
        for (int skin = 1; skin <= 5; ++skin) {
            WriteStripFile(folder + "s" + std::to_string(skin) + ".png", 100, 80, 3, 1,
                           {FrameColour(skin, 0), FrameColour(skin, 1), FrameColour(skin, 2)});
        }
        home.Write(root + "/switch/config.ini", "[config]\r\nskins=" + skins + "\r\n");
    }
    void Build() { dlg.BuildControls(home.File("a") + "/switch\\"); }
    void Click(QPoint at) { AccountTest::ClickAt(&dlg, at); }
    QImage Grab() {
        const QImage image = Testing::ScreenImage(&dlg);
        Testing::SaveScreenIfFailed(&dlg);
        return image;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const SkinItem& item : dlg.Items()) names.push_back(item.name);
        return names;
    }

    LobbyTest::MsgBoxRecorder boxes;
    AccountTest::RecordingOwner lobby;
    PackageRecorder owner;
    TestSwitchDlg dlg;
};

TEST_F(SwitchDlgTest, ListsEachSafeNameOnceInCellsTwoToARow) {
    Build();
    EXPECT_EQ(dlg.size(), QSize(511, 321));
    dlg.show();
    EXPECT_EQ(Names(), (std::vector<std::string>{"s1", "s2", "s3", "s4", "s5"}));
    EXPECT_EQ(g_skinNames, (std::vector<std::string>{"s1", "s2", "s1", "s3", "s4", "s5"}));
    const QPoint corners[] = {{25, 90}, {135, 90}, {25, 180}, {135, 180}, {25, 270}};
    const QImage image = Grab();
    for (size_t i = 0; i < std::size(corners); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dlg.Items()[i].rect, (Rect{corners[i].x(), corners[i].y(), corners[i].x() + 100,
                                             corners[i].y() + 80}));
        EXPECT_EQ(image.pixelColor(corners[i] + QPoint(50, 40)),
                  FrameColour(static_cast<int>(i) + 1, 0));
    }
    int index = -1;
    EXPECT_FALSE(dlg.HitTestItem(130, 100, index));  // the gap between the columns
    EXPECT_TRUE(dlg.HitTestItem(135, 180, index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(dlg.Buttons()->GetButtonRect(CSwitchDlg::kCloseBtn).left, 480);
}

// A chooser that is never opened decodes no thumbnail; hidden, it lets them go, and shown again
// it paints the same.
TEST_F(SwitchDlgTest, ThumbnailsAreDecodedWhenTheChooserPaintsAndLetGoWhenItHides) {
    Build();
    const auto decoded = [&] {
        size_t count = 0;
        for (const SkinItem& item : dlg.Items()) count += item.thumbnail.IsDecoded() ? 1 : 0;
        return count;
    };
    ASSERT_EQ(dlg.Items().size(), 5u);
    EXPECT_EQ(decoded(), 0u);
    dlg.show();
    const QImage first = Grab();
    EXPECT_EQ(first.pixelColor(QPoint(25 + 50, 270 + 40)), FrameColour(5, 0));
    EXPECT_EQ(decoded(), 5u);
    dlg.hide();
    EXPECT_EQ(decoded(), 0u);
    dlg.show();
    EXPECT_EQ(Grab(), first);
}

TEST_F(SwitchDlgTest, AClickSwitchesToAPresentSkinAndAsksForAnAbsentOne) {
    Build();
    dlg.show();
    dlg.SelectSkinByName("s1");
    EXPECT_EQ(dlg.CurrentIndex(), 0);
    std::filesystem::create_directories(home.File("s2"));
    std::filesystem::create_directories(home.File("S3"));  // found without regard to case
    // s4 is a folder of the current directory only: not present.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::create_directories(home.File("cwd/s4"));
    std::filesystem::current_path(home.File("cwd"));
    const struct {
        QPoint at;
        int current;
        std::vector<std::string> sent;
        size_t asked;
    } cases[] = {
        {{75, 130}, 0, {}, 0},             // the skin in use: nothing
        {{185, 130}, 1, {"s2"}, 0},        // present
        {{75, 220}, 2, {"s2", "s3"}, 0},   // present as S3
        {{185, 220}, 3, {"s2", "s3"}, 1},  // absent: the question
        {{185, 220}, 3, {"s2", "s3"}, 1},  // the current one again: nothing
        {{300, 300}, 3, {"s2", "s3"}, 1},  // off the items
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        Click(c.at);
        EXPECT_EQ(dlg.CurrentIndex(), c.current);
        EXPECT_EQ(owner.names, c.sent);
        EXPECT_EQ(boxes.boxes.size(), c.asked);
    }
    std::filesystem::current_path(cwd);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const LobbyTest::RecordedBox& box = boxes.boxes[0];
    EXPECT_EQ(box.code, MsgBoxCode::SkinDownload);
    EXPECT_EQ(box.face, 0);
    EXPECT_EQ(box.buttons, MsgBoxButtons::OkCancel);
    EXPECT_EQ(box.text, "下载皮肤包可能需要几分钟时间，\n您确定要下载？");
    EXPECT_EQ(box.param, 0);
    EXPECT_EQ(box.extra, "s4");
    EXPECT_EQ(Grab().pixelColor(185, 220), FrameColour(4, 2));  // marked while it is asked
    // Declined: the main window marks the skin in use again.
    dlg.SelectSkinByName("s3");
    EXPECT_EQ(dlg.CurrentIndex(), 2);
    dlg.SelectSkinByName("nothere");
    EXPECT_EQ(dlg.CurrentIndex(), 2);
}

TEST_F(SwitchDlgTest, HoverMarksTheLastItemUnderTheMouseAndTheTopBandDrags) {
    Build();
    dlg.show();
    dlg.SelectSkinByName("s2");
    Testing::MoveTo(&dlg, {75, 220});
    EXPECT_EQ(dlg.HoverIndex(), 2);
    Testing::MoveTo(&dlg, {300, 300});  // off every item: the mark stays
    EXPECT_EQ(dlg.HoverIndex(), 2);
    Testing::MoveTo(&dlg, {185, 130});  // the current item is marked current, not hovered
    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(185, 130), FrameColour(2, 2));
    EXPECT_EQ(image.pixelColor(75, 220), FrameColour(3, 0));
    Testing::MoveTo(&dlg, {75, 130});
    EXPECT_EQ(Grab().pixelColor(75, 130), FrameColour(1, 1));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        Testing::Key(&dlg, key);
        EXPECT_TRUE(dlg.isVisible()) << key;  // Enter and Esc do nothing
    }
    const struct {
        QPoint at;
        int drags;
    } presses[] = {{{200, 45}, 1}, {{200, 46}, 1}, {{10, 10}, 2}, {{485, 10}, 2}};
    for (const auto& p : presses) {
        Testing::Press(&dlg, p.at);
        EXPECT_EQ(dlg.drags, p.drags) << p.at.y();
        Testing::Release(&dlg, p.at);
    }
    EXPECT_FALSE(dlg.isVisible());  // the close button at (480,5)
    EXPECT_TRUE(owner.names.empty());
}

TEST_F(SwitchDlgTest, ASkinSwitchMarksTheSkinInUseByNameInTheNewList) {
    Build();
    dlg.show();
    dlg.SelectSkinByName("s2");
    Testing::MoveTo(&dlg, {75, 220});
    const struct {
        const char* list;
        std::vector<std::string> names;
        int current;
    } cases[] = {
        {"s5,s4,s3,s2", {"s5", "s4", "s3", "s2"}, 3},
        {"s2,s2,s1", {"s2", "s2", "s1"}, 0},
        {"s1,s3", {"s1", "s3"}, -1},  // the skin in use is not listed
        {"s2", {"s2"}, -1},           // and the mark went with it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        WriteSkin("b", c.list);
        dlg.ReloadSkin(home.File("b") + "/switch\\");
        EXPECT_EQ(g_skinNames, c.names);
        EXPECT_EQ(dlg.CurrentIndex(), c.current);
        EXPECT_EQ(dlg.HoverIndex(), -1);
    }
}

TEST_F(SwitchDlgTest, WithoutTheFirstThumbnailNoSkinCanBeChosen) {
    std::filesystem::remove(home.File("a/switch/s1.png"));
    std::filesystem::create_directories(home.File("s2"));
    Build();
    dlg.show();
    EXPECT_EQ(dlg.Items().size(), 5u);
    Click({185, 130});
    Click({25, 90});
    EXPECT_EQ(dlg.CurrentIndex(), -1);
    EXPECT_TRUE(owner.names.empty());
}

TEST(SkinName, OnlyLettersDigitsUnderscoreAndHyphen) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"resource", true}, {"Skin_2-b", true}, {"", false},   {"..\\x", false},
                 {"a b", false},     {"a/b", false},     {"..", false}, {"皮肤", false},
                 {"a.b", false},     {"C:", false}};
    for (const auto& c : cases) EXPECT_EQ(IsSkinName(c.name), c.ok) << c.name;
}

}  // namespace
