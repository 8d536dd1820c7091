// The horn editor with the generated default skin: the byte limit and the count left, the
// channel picture of the horn kind, and what sending does with and without a room shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "room/SpeakerDlg.h"
#include "room/tests/RoomWindowInput.h"
#include "skin/IBtnGroup.h"
#include "skin/MsgBoxService.h"
#include "skin/SkinAssets.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"
#include "util/Image.h"

namespace {

// The dialog with its buttons reachable, so that a click lands where the send button lies.
class SpeakerDlg : public CSpeakerDlg {
  public:
    using CSpeakerDlg::CSpeakerDlg;
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
};

// The main window's message box, its questions written as "code face buttons text".
class BoxLog : public IMsgBoxService {
  public:
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int /*param*/, const std::string& /*extra*/) override {
        boxes.push_back(std::to_string(static_cast<int>(code)) + " " + std::to_string(face) + " " +
                        std::to_string(static_cast<int>(buttons)) + " " + text);
    }
    std::vector<std::string> boxes;
};

struct Sent {
    int room, kind;
    std::string text;
    friend bool operator==(const Sent&, const Sent&) = default;
};

class SpeakerDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(SkinTest::BinaryDir().empty());
        main.setGeometry(100, 100, 800, 600);
        main.show();  // the main window it opens over, as the player sees it
        dlg = std::make_unique<SpeakerDlg>(&main);
        dlg->SetCalls(SpeakerCalls{[this] { return shownRoom; },
                                   [this](int room, int kind, const std::string& text) {
                                       sent.push_back({room, kind, text});
                                   },
                                   &boxLog});
        dlg->BuildControls(Folder());
    }
    void TearDown() override { Testing::SaveScreenIfFailed(dlg.get()); }
    static std::string Folder() { return SkinTest::BinaryDir() + "resource/speaker/"; }
    std::string Text() const { return dlg->Edit()->toPlainText().toStdString(); }
    // Opened as the side panel opens it; the player then clicks into the edit.
    void Open(int kind, int owned) {
        dlg->Open(kind, owned);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        QApplication::setActiveWindow(dlg.get());
        Testing::Click(dlg->Edit());
    }
    void Type(const QString& text) { Testing::Type(dlg->Edit(), text); }
    // Text put on the clipboard and pasted with Ctrl+V.
    void Paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        Testing::Key(dlg->Edit(), Qt::Key_V, Qt::ControlModifier);
    }
    void Empty() {
        Testing::Key(dlg->Edit(), Qt::Key_A, Qt::ControlModifier);
        Testing::Key(dlg->Edit(), Qt::Key_Delete);
    }
    void ClickSend() { RoomTest::ClickButton(dlg.get(), CSpeakerDlg::kSendButton); }

    QWidget main;
    std::unique_ptr<SpeakerDlg> dlg;
    int shownRoom = 0;
    std::vector<Sent> sent;
    BoxLog boxLog;
};

TEST_F(SpeakerDlgTest, EditHoldsAtMostOneHundredFortyBytes) {
    Open(CSpeakerDlg::kBigHorn, 5);
    EXPECT_EQ(dlg->OwnedText().text, "5");
    EXPECT_EQ(dlg->RemainingText().text, "140");
    Type("ab");
    EXPECT_EQ(dlg->RemainingText().text, "138");
    Empty();
    ASSERT_EQ(Text(), "");
    // 70 Chinese characters leave nothing; a letter more is not taken.
    std::string seventy;
    for (int i = 0; i < 70; ++i) seventy += "喇";
    Paste(QString::fromStdString(seventy));
    EXPECT_EQ(dlg->RemainingText().text, "0");
    Type("x");
    EXPECT_EQ(Text(), seventy);
    // A paste that does not fit keeps the whole characters that do: 139 bytes + "大" is 141.
    Empty();
    Paste(QString(139, 'a'));
    Paste(QString::fromStdString("大b"));
    EXPECT_EQ(Text(), std::string(139, 'a'));
    EXPECT_EQ(dlg->RemainingText().text, "1");
    Paste(QString::fromStdString("c大"));
    EXPECT_EQ(Text(), std::string(139, 'a') + "c");
    EXPECT_EQ(dlg->RemainingText().text, "0");
}

TEST_F(SpeakerDlgTest, ChannelPictureFollowsTheHornKind) {
    const std::unique_ptr<QImage> channel = SkinLoadImage(Folder() + "channel.png");
    ASSERT_TRUE(channel);
    const int w = channel->width() / 2;
    // A point where the two frames differ (their captions sit in the middle).
    QPoint probe;
    for (int y = 0; y < channel->height() && probe.isNull(); ++y) {
        for (int x = 0; x < w; ++x) {
            if (qAlpha(channel->pixel(x, y)) == 255 && qAlpha(channel->pixel(x + w, y)) == 255 &&
                channel->pixel(x, y) != channel->pixel(x + w, y)) {
                probe = QPoint(x, y);
                break;
            }
        }
    }
    ASSERT_FALSE(probe.isNull());
    for (int kind : {CSpeakerDlg::kBigHorn, CSpeakerDlg::kSmallHorn}) {
        SCOPED_TRACE(kind);
        Open(kind, 0);
        const int frame = kind == CSpeakerDlg::kSmallHorn ? 1 : 0;
        EXPECT_EQ(dlg->ChannelFrame(), frame);
        const QImage shot = Testing::ScreenImage(dlg.get());
        EXPECT_EQ(QColor(shot.pixel(QPoint(2, 17) + probe)),
                  QColor(channel->pixel(probe + QPoint(frame * w, 0))));
    }
}

// Built, the editor holds none of its pictures; opened, its background and channel strip;
// hidden, none again, and opened again it paints the same above its edit.
TEST_F(SpeakerDlgTest, PicturesAreDecodedWhenItOpensAndLetGoWhenItHides) {
    const size_t built = SkinImageCacheSize();
    Open(CSpeakerDlg::kSmallHorn, 3);
    // Above the edit and below the rows of the rounded corners, whose half-transparent pixels show
    // what the window's off-screen picture held before it painted (unset memory, once it was let
    // go).
    const QRect aboveEdit(0, 8, dlg->width(), 102);
    const QImage first = Testing::ScreenImage(dlg.get()).copy(aboveEdit);
    EXPECT_EQ(SkinImageCacheSize(), built + 2);
    dlg->hide();
    EXPECT_EQ(SkinImageCacheSize(), built);
    Open(CSpeakerDlg::kSmallHorn, 3);
    EXPECT_EQ(Testing::ScreenImage(dlg.get()).copy(aboveEdit), first);
}

TEST_F(SpeakerDlgTest, SendingNeedsARoomShown) {
    // The room list shows: the notice, nothing sent, the text gone, the dialog hidden.
    Open(CSpeakerDlg::kBigHorn, 1);
    Type("hello");
    ClickSend();
    EXPECT_EQ(boxLog.boxes, std::vector<std::string>{"3 1 1 该道具只能在房间中使用"});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(dlg->RemainingText().text, "140");
    EXPECT_FALSE(dlg->isVisible());

    // In room 7: the line of the horn's kind; an empty text sends nothing but hides all the same.
    shownRoom = 7;
    boxLog.boxes.clear();
    Open(CSpeakerDlg::kSmallHorn, 1);
    Type("hi all");
    ClickSend();
    Open(CSpeakerDlg::kBigHorn, 1);
    ClickSend();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(sent, (std::vector<Sent>{{7, 4, "hi all"}}));
    EXPECT_TRUE(boxLog.boxes.empty());

    // Closing keeps the text for the next opening; Escape closes.
    Open(CSpeakerDlg::kBigHorn, 1);
    Type("later");
    Testing::Key(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Text(), "later");
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(SpeakerDlgTest, DefaultSkinGivesEveryPart) {
    EXPECT_EQ(dlg->size(), QSize(351, 321));
    EXPECT_EQ(dlg->Edit()->geometry(), QRect(17, 115, 317, 100));
    EXPECT_EQ(dlg->RemainingText().colour, RGB(200, 40, 40));
    EXPECT_EQ(dlg->OwnedText().rect, (Rect{100, 62, 133, 77}));
    EXPECT_EQ(dlg->RemainingText().rect, (Rect{100, 81, 133, 96}));
    Open(CSpeakerDlg::kBigHorn, 0);
    // Centred over the owner.
    EXPECT_LE((dlg->geometry().center() - main.geometry().center()).manhattanLength(), 2);
    // The send button is drawn where it is clicked.
    EXPECT_TRUE(dlg->Buttons()
                    ->GetButtonRect(CSpeakerDlg::kSendButton)
                    .ToQRect()
                    .contains(16 + 5, 280 + 5));
    const QImage shot = Testing::ScreenImage(dlg.get());
    const std::unique_ptr<QImage> send = SkinLoadImage(Folder() + "btn_send.png");
    ASSERT_TRUE(send);
    const QPoint inside(16 + 5, 280 + 5);
    EXPECT_EQ(QColor(shot.pixel(inside)), QColor(send->pixel(5, 5)));
}

// The two figures stand after labels that say what they count.
TEST_F(SpeakerDlgTest, TheFiguresHaveLabels) {
    main.show();
    Open(CSpeakerDlg::kBigHorn, 2);
    const QImage shot = Testing::ScreenImage(dlg.get());
    for (const TipTextItem* figure : {&dlg->OwnedText(), &dlg->RemainingText()}) {
        const Rect r = figure->rect;
        const QRect label(18, r.top, r.left - 20, r.bottom - r.top);
        EXPECT_GT(SkinTest::CountInk(shot, label, 8), 20) << r.top;
    }
    Testing::SaveScreenIfFailed(dlg.get());
}

}  // namespace
