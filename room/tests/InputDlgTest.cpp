// The chat input line: what Enter, the send button and Esc do, the GBK byte limit of the edit
// and of insertions, the channel's prefix and its place, and the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "room/InputDlg.h"
#include "room/tests/RoomSkin.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/ResourceCache.h"

namespace {

// Drives a CInputDlg through keyboard and mouse input and checks what it sends, keeps and paints.
// A test typically opens the line with Open, types into its edit and reads the result from the
// widget or from lines, which the owner's message handler fills when WM_LOBBY_CHATINPUT arrives.
// Strings here are UTF-8 while the length limit counts GBK bytes, so 中 takes 3 bytes in a string
// but 2 against the limit. The colours differ clearly, so a pixel tells which part painted it.
constexpr COLORREF kFill = RGB(20, 30, 40);
constexpr COLORREF kFrame = RGB(250, 200, 0);
constexpr COLORREF kBighorn = RGB(255, 40, 40);
constexpr COLORREF kTable = RGB(40, 255, 40);
const Rect kPlace{100, 100, 400, 126};  // 300 x 26 on the screen

struct Line {
    std::string text;
    LPARAM channel;
};

// Types text on the keyboard into the line's window, where its edit has the focus; characters
// of any script, as a keyboard or an input method gives them.
void Type(QWidget* widget, const std::string& text) {
    // Activated first, because keys go to the focus widget of the active window.
    QApplication::setActiveWindow(widget->window());
    Testing::Type(widget, QString::fromStdString(text));
}

std::string Repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

class InputDlgTest : public ::testing::Test {
  protected:
    // The button strip has to be on disk before BuildControls is given the skin's path. The two
    // channels get different colours so that the paint test can tell their prefixes apart.
    void SetUp() override {
        SetChannelColor(3, kBighorn);
        SetChannelColor(6, kTable);
        skin.Strip("btn_send.png", 40, 20, 4, RoomTest::StateColours(200));
        owner.onMessage = [this](UINT id, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (id == WM_LOBBY_CHATINPUT) {
                // wParam carries a pointer to the sender's string, so the text is copied while the
                // message is being handled; lParam is the channel number itself.
                lines.push_back({*reinterpret_cast<const std::string*>(wParam), lParam});
            }
            return 0;
        };
        input = std::make_unique<CInputDlg>(&owner);
        input->BuildControls(skin.Path(), kFill, kFrame);
    }
    // Runs before the fixture's members are destroyed, so the window still exists to be pictured.
    void TearDown() override { Testing::SaveScreenIfFailed(input.get()); }

    void Open(int channel, const std::string& text = "") {
        input->Show(true, channel, text, kPlace);
    }

    RoomTest::SkinFolder skin;
    SkinTest::OwnerRecorder owner;
    std::vector<Line> lines;
    // Declared last and so destroyed first: the dialog holds a pointer to owner, which must
    // outlive it.
    std::unique_ptr<CInputDlg> input;
};

// Covers both Enter keys, Key_Return of the main block and Key_Enter of the keypad. The second
// opening uses another channel, so a channel left over from the first would show as 3 instead of
// 6.
TEST_F(InputDlgTest, EnterSendsTheTextAndChannelAndHides) {
    Open(3);
    Type(input->Edit(), "大家好 [:3]");
    Testing::Key(input->Edit(), Qt::Key_Return);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "大家好 [:3]");
    EXPECT_EQ(lines[0].channel, 3);
    EXPECT_TRUE(owner.got[0].onUiThread);
    EXPECT_FALSE(input->isVisible());
    EXPECT_TRUE(input->Edit()->text().isEmpty());

    // Opened again, the edit is back in its place.
    Open(6);
    EXPECT_FALSE(input->Edit()->isHidden());
    EXPECT_EQ(input->Edit()->x(), 33);
    Type(input->Edit(), "ok");
    Testing::Key(input->Edit(), Qt::Key_Enter);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "ok");
    EXPECT_EQ(lines[1].channel, 6);
}

TEST_F(InputDlgTest, AnEmptyLineOnlyHides) {
    Open(6);
    Testing::Key(input->Edit(), Qt::Key_Return);
    EXPECT_FALSE(input->isVisible());
    EXPECT_TRUE(lines.empty());
}

TEST_F(InputDlgTest, TheSendButtonSendsAtTheRightEnd) {
    Open(6);
    const Rect button = input->Buttons()->GetButtonRect(CInputDlg::kSendButton);
    // The 40 x 20 button ends one pixel before the right edge of the 300 wide line, hence 259 to
    // 299, and is centred in its height: (26 - 20) / 2 = 3. The click at (270, 12) falls inside
    // it.
    EXPECT_EQ(button, (Rect{300 - 40 - 1, 3, 299, 23}));
    Type(input->Edit(), "hi");
    Testing::Click(input.get(), QPoint(270, 12));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "hi");
    EXPECT_FALSE(input->isVisible());
}

TEST_F(InputDlgTest, NothingIsSentWhileTheEditIsHidden) {
    Open(6, "first");
    // OnOK is called directly here and below, so that the second call reaches the dialog although
    // it is hidden and has no focus for a key.
    input->OnOK();
    ASSERT_EQ(lines.size(), 1u);
    // A face or a name put in while the line is closed waits for the next opening.
    EXPECT_TRUE(input->InsertText("[:1]"));
    input->OnOK();
    EXPECT_EQ(lines.size(), 1u);
    // Opened with an empty text, which must leave the waiting insertion in the edit rather than
    // erase it.
    Open(6);
    EXPECT_EQ(input->Text(), "[:1]");
}

// The first Esc only empties the edit; it takes a second one, on the empty edit, to close the
// line. Neither sends anything.
TEST_F(InputDlgTest, EscClearsTheTextThenHides) {
    Open(6);
    Type(input->Edit(), "未写完");
    Testing::Key(input->Edit(), Qt::Key_Escape);
    EXPECT_TRUE(input->isVisible());
    EXPECT_TRUE(input->Edit()->text().isEmpty());
    Testing::Key(input->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(input->isVisible());
    EXPECT_TRUE(lines.empty());
}

TEST_F(InputDlgTest, TheEditHoldsAtMost139GbkBytes) {
    struct Case {
        const char* name;
        std::string typed;
        std::string kept;
    };
    // Against 139 bytes: 69 Chinese characters make 138 and a 70th would make 140, so one byte
    // stays unused. In the last case 138 letters plus 中 would also be 140, yet the letter after it
    // brings the text to exactly 139.
    const Case cases[] = {
        {"70 Chinese characters keep 69 (138 bytes)", Repeat("中", 70), Repeat("中", 69)},
        {"140 letters keep 139", Repeat("a", 140), Repeat("a", 139)},
        {"a character that would pass the limit is refused, a letter still fits",
         Repeat("a", 138) + "中a", Repeat("a", 139)},
    };
    for (const Case& c : cases) {
        Open(6);
        // An opening with an empty text keeps what the edit holds, so each case empties it
        // explicitly.
        input->Edit()->clear();
        Type(input->Edit(), c.typed);
        EXPECT_EQ(input->Text(), c.kept) << c.name;
        Testing::Key(input->Edit(), Qt::Key_Return);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back().text, c.kept) << c.name;  // handed on whole
        EXPECT_LE(GbkLength(lines.back().text), CInputDlg::kMaxBytes) << c.name;
    }
}

TEST_F(InputDlgTest, AShownTextIsCutWithoutSplittingACharacter) {
    Open(6, "a" + Repeat("中", 70));  // 141 bytes
    // 1 + 69 * 2 = 139 bytes fit exactly. The caret counts characters, not bytes, so its end
    // position is 1 + 69 = 70.
    EXPECT_EQ(input->Text(), "a" + Repeat("中", 69));
    EXPECT_EQ(input->Edit()->cursorPosition(), 70);  // the caret at the end
}

TEST_F(InputDlgTest, InsertedTextIsAppendedOrRefusedWhole) {
    Open(6);
    Type(input->Edit(), "你好");
    // With the caret at the start, text inserted at the caret would come out in front; the
    // insertion has to go to the end all the same and take the caret there.
    input->Edit()->setCursorPosition(0);
    EXPECT_TRUE(input->InsertText("[:7]"));
    EXPECT_EQ(input->Text(), "你好[:7]");
    EXPECT_EQ(input->Edit()->cursorPosition(), input->Edit()->text().size());

    struct Case {
        size_t before;  // bytes already in the edit
        const char* inserted;
        bool taken;
    };
    // "[:12]" is 5 bytes: 134 + 5 = 139 fits, 135 + 5 = 140 does not. 中 counts 2, so it fits after
    // 137 but not after 138, and an empty insertion succeeds even in a full edit.
    const Case cases[] = {{134, "[:12]", true},
                          {135, "[:12]", false},
                          {139, "", true},
                          {137, "中", true},
                          {138, "中", false}};
    for (const Case& c : cases) {
        const std::string before = Repeat("a", static_cast<int>(c.before));
        input->Edit()->setText(QString::fromStdString(before));
        EXPECT_EQ(input->InsertText(c.inserted), c.taken) << c.before << " " << c.inserted;
        EXPECT_EQ(input->Text(), c.taken ? before + c.inserted : before) << c.before;
    }
}

TEST_F(InputDlgTest, TheChannelsPrefixPlacesTheEdit) {
    struct Case {
        int channel;
        const char* prefix;
        int editX;
    };
    // Channel 0 has no prefix of its own and shares that of channel 6.
    const Case cases[] = {{3, "大喇叭:", 59}, {4, "小喇叭:", 59}, {6, "说：", 33}, {0, "说：", 33}};
    for (const Case& c : cases) {
        EXPECT_STREQ(InputPrefix(c.channel), c.prefix);
        Open(c.channel);
        EXPECT_EQ(input->Channel(), c.channel);
        const QRect edit = input->Edit()->geometry();
        // A longer prefix moves the left end of the edit but not its right end: 59 + 173 and 33 +
        // 199 both give 232, short of the send button at 259.
        EXPECT_EQ(edit, QRect(c.editX, 7, 300 - (c.editX - 7) - 75, 13)) << c.channel;
    }
    // Hiding drops the channel passed along with it: 3 goes in, the default comes out.
    input->Show(false, 3, "", kPlace);
    EXPECT_FALSE(input->isVisible());
    EXPECT_EQ(input->Channel(), CInputDlg::kDefaultChannel);
}

TEST_F(InputDlgTest, PaintsTheFramePrefixAndTextInTheChannelsColour) {
    Open(3, "x");
    EXPECT_EQ(input->geometry(), kPlace.ToQRect());
    EXPECT_EQ(input->Edit()->palette().color(QPalette::Text), ToQColor(kBighorn));
    QImage shot = Testing::ScreenImage(input.get());
    EXPECT_EQ(shot.pixelColor(150, 0), ToQColor(kFrame));
    EXPECT_EQ(shot.pixelColor(150, 24), ToQColor(kFrame));
    EXPECT_EQ(shot.pixelColor(150, 25), QColor(Qt::black));  // the frame leaves the last row
    // Row 22 lies below the prefix, whose rectangle ends at row 19, and above the frame's lower
    // edge at row 24, so only the fill can show there.
    EXPECT_EQ(shot.pixelColor(10, 22), ToQColor(kFill));
    // "大喇叭:" in its channel's colour within (5, 7)-(57, 20).
    EXPECT_GT(SkinTest::CountNear(shot, QRect(5, 7, 52, 13), ToQColor(kBighorn), 60), 20);

    Open(6);
    EXPECT_EQ(input->Edit()->palette().color(QPalette::Text), ToQColor(kTable));
    shot = Testing::ScreenImage(input.get());
    // Searched over the full width of the longer prefix, 52 pixels, so any remnant of channel 3
    // beside the shorter new prefix would be counted.
    EXPECT_EQ(SkinTest::CountNear(shot, QRect(5, 7, 52, 13), ToQColor(kBighorn), 60), 0);
    EXPECT_GT(SkinTest::CountNear(shot, QRect(5, 7, 26, 13), ToQColor(kTable), 60), 10);
}

TEST_F(InputDlgTest, ATranslucentToolWindowWithItsSkinReloaded) {
    EXPECT_NEAR(input->windowOpacity(), 200.0 / 255.0, 0.01);
    EXPECT_TRUE(input->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(input->windowType(), Qt::Tool);

    // The new strip differs from the first in size, 30 x 18 against 40 x 20, so a button still
    // using the old picture would fail the size check.
    RoomTest::SkinFolder other;
    other.Strip("btn_send.png", 30, 18, 4, RoomTest::StateColours(90));
    input->ReloadSkin(other.Path(), RGB(1, 2, 3), RGB(4, 5, 6));
    EXPECT_EQ(input->Buttons()->GetButtonSize(CInputDlg::kSendButton), QSize(30, 18));
    EXPECT_EQ(input->FillColour(), RGB(1, 2, 3));
    EXPECT_EQ(input->FrameColour(), RGB(4, 5, 6));
}

}  // namespace
