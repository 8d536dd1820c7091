#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMovie>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <memory>
#include <string>
#include <vector>

#include "skin/ChatText.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/tests/Host.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"

namespace {

using Tokens = std::vector<std::string>;

TEST(ChatText, TokensOfRunsAndCodes) {
    // Two characters whose GBK trail bytes are '[' and ']'; their UTF-8 form has no brackets.
    const std::string gbkBracketChars = AnsiToUtf8(std::string("\x81\x5B\x95\x5D"));
    ASSERT_EQ(gbkBracketChars.size(), 6u);
    const std::pair<std::string, Tokens> cases[] = {
        {"a[01]b", {"a", "[01]", "b"}},
        {"[99]", {"[99]"}},
        {"]x", {"]", "x"}},
        {"[[01]", {"[", "[01]"}},
        {"a[bc", {"a", "[bc"}},
        {"a[b[01]", {"a", "[b", "[01]"}},
        {"", {}},
        {gbkBracketChars + "[01]" + gbkBracketChars, {gbkBracketChars, "[01]", gbkBracketChars}},
    };
    for (const auto& [text, tokens] : cases) EXPECT_EQ(TokenizeChatText(text), tokens) << text;
}

TEST(ChatText, LinksFoundInARun) {
    struct Case {
        std::string text;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"see http://x.cn/a?b=1 now", {"http://x.cn/a?b=1"}},
        {"HTTPS://A.B and www.c.d", {"HTTPS://A.B", "www.c.d"}},
        {"http:// alone", {}},
        {"xhttp://no", {}},
        {"网址http://a.b。", {"http://a.b"}},
        {"\"www.q.r\"", {"www.q.r"}},
        {"file:///etc/passwd", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const ChatLink& link : FindChatLinks(c.text)) {
            found.push_back(c.text.substr(link.start, link.length));
        }
        EXPECT_EQ(found, c.links) << c.text;
    }
}

TEST(ChatText, OnlyWebAddressesAreOpened) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"http://x", "http://x"},  {"https://x/y", "https://x/y"},
        {"www.x", "http://www.x"}, {"file:///etc/passwd", std::nullopt},
        {"notepad", std::nullopt}, {"javascript:alert(1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, target] : cases) EXPECT_EQ(ChatLinkTarget(text), target) << text;
    const std::string longLink = "http://x/" + std::string(600, 'a');
    EXPECT_EQ(ChatLinkTarget(longLink), longLink.substr(0, 511));
}

// A GIF of 1 x 1 pixel and two frames, red then blue, written byte for byte.
QByteArray TwoFrameGif() {
    const unsigned char bytes[] = {
        'G',
        'I',
        'F',
        '8',
        '9',
        'a',
        1,
        0,
        1,
        0,
        0x80,
        0,
        0,  // screen, 2-colour
            // table
        0xFF,
        0,
        0,
        0,
        0,
        0xFF,  // red, blue
        0x21,
        0xFF,
        0x0B,
        'N',
        'E',
        'T',
        'S',
        'C',
        'A',
        'P',
        'E',
        '2',
        '.',
        '0',
        3,
        1,
        0,
        0,
        0,
        0x21,
        0xF9,
        4,
        0,
        10,
        0,
        0,
        0,  // 100 ms
        0x2C,
        0,
        0,
        0,
        0,
        1,
        0,
        1,
        0,
        0,
        2,
        2,
        0x44,
        0x01,
        0,  // pixel
            // 0
        0x21,
        0xF9,
        4,
        0,
        10,
        0,
        0,
        0,
        0x2C,
        0,
        0,
        0,
        0,
        1,
        0,
        1,
        0,
        0,
        2,
        2,
        0x4C,
        0x01,
        0,  // pixel 1
        0x3B,
    };
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class ChatBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(WriteFile(dir.filePath("01.gif"), TwoFrameGif()));
        ASSERT_TRUE(WriteFile(dir.filePath("bad.gif"), "not a picture"));
        const std::string config =
            "[config]\r\nnum=5\r\nkey0=[01],01.gif\r\nkey1=[02],bad.gif\r\nkey2=[03]\r\n"
            "key3=[04],a,b\r\nkey4=[05],05.gif\r\n";
        ASSERT_TRUE(WriteFile(dir.filePath("config.ini"), QByteArray::fromStdString(config)));
        view.CreateControl(&host, 7, ES_READONLY);
        view.SetFacePath(dir.path().toStdString() + "/", RGB(250, 250, 240));
        view.SetLinkOpener([this](const QUrl& url) { opened.push_back(url.toString()); });
        view.resize(400, 300);
        host.resize(400, 300);
    }

    // The images of the document, in order, with their user values.
    std::vector<std::pair<QString, int>> Images(const QTextDocument* doc) const {
        std::vector<std::pair<QString, int>> out;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    out.emplace_back(format.toImageFormat().name(),
                                     format.property(QTextFormat::UserProperty).toInt());
                }
            }
        }
        return out;
    }

    QTemporaryDir dir;
    QWidget host;
    CRichEditCtrlEx view;
    std::vector<QString> opened;
};

TEST_F(ChatBoxTest, FaceTableKeepsOnlyEntriesOfTwoFields) {
    EXPECT_EQ(view.FaceMap(), (std::map<std::string, std::string>{
                                  {"[01]", "01.gif"}, {"[02]", "bad.gif"}, {"[05]", "05.gif"}}));
    CRichEditCtrlEx other;
    other.CreateControl(&host, 8, ES_READONLY);
    other.SetFacePath(dir.filePath("nothing/").toStdString(), 0);
    EXPECT_TRUE(other.FaceMap().empty());
}

TEST_F(ChatBoxTest, AMessageOfTextAndAFace) {
    view.AppendText("a[01]b", RGB(255, 0, 0));
    view.AppendText("plain [99]", RGB(0, 0, 255));
    QTextDocument* doc = view.document();
    EXPECT_EQ(doc->toPlainText(),
              QString("a") + QChar(QChar::ObjectReplacementCharacter) + "b\nplain [99]\n");
    EXPECT_EQ(
        Images(doc),
        (std::vector<std::pair<QString, int>>{{CRichEditCtrlEx::FaceUrl("01.gif").toString(), 1}}));
    const QTextBlock first = doc->begin();
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().isImageFormat()) {
            EXPECT_EQ(fragment.charFormat().foreground().color(), QColor(255, 0, 0));
        }
    }
    EXPECT_EQ(first.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(first.blockFormat().lineHeight(), CRichEditCtrlEx::TwipsToPixels(300));
    EXPECT_DOUBLE_EQ(first.blockFormat().leftMargin(), CRichEditCtrlEx::TwipsToPixels(50));
    const QTextBlock second = first.next();
    EXPECT_DOUBLE_EQ(second.blockFormat().lineHeight(), CRichEditCtrlEx::TwipsToPixels(260));
    EXPECT_EQ(second.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));

    // The face is animated: its resource follows the movie's frames.
    QMovie* movie = view.FaceMovie("01.gif");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->frameCount(), 2);
    const QUrl url = CRichEditCtrlEx::FaceUrl("01.gif");
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, url).value<QImage>().pixelColor(0, 0),
              QColor(255, 0, 0));
    movie->setPaused(true);
    ASSERT_TRUE(movie->jumpToFrame(1));
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, url).value<QImage>().pixelColor(0, 0),
              QColor(0, 0, 255));
}

TEST_F(ChatBoxTest, AFaceThatDoesNotLoadIsLeftOut) {
    view.AppendText("x[02]y[05]z", RGB(0, 0, 0));
    EXPECT_EQ(view.document()->toPlainText(), "xyz\n");
    EXPECT_TRUE(Images(view.document()).empty());
}

TEST_F(ChatBoxTest, EditableBoxEndsWithASpaceAndClearDropsEverything) {
    CRichEditCtrlEx box;
    box.CreateControl(&host, 9, 0);
    box.SetFacePath(dir.path().toStdString() + "/", 0);
    box.AppendText("hi[01]", RGB(0, 128, 0));
    EXPECT_FALSE(box.isReadOnly());
    EXPECT_EQ(box.document()->toPlainText(),
              QString("hi") + QChar(QChar::ObjectReplacementCharacter) + " ");

    view.AppendText("a[01]", 0);
    view.Clear();
    EXPECT_EQ(view.document()->toPlainText(), "");
    EXPECT_TRUE(Images(view.document()).empty());
    EXPECT_EQ(view.FaceMovie("01.gif"), nullptr);
    view.AppendText("next", 0);
    EXPECT_DOUBLE_EQ(view.document()->begin().blockFormat().lineHeight(),
                     CRichEditCtrlEx::TwipsToPixels(260));
}

TEST_F(ChatBoxTest, ClickedLinksOpenOnlyWebAddresses) {
    const std::string longLink = "http://long/" + std::string(600, 'a');
    const std::string lines[] = {"go http://x now", "www.x", "file:///etc/passwd",
                                 "javascript:alert(1)", longLink};
    for (const std::string& line : lines) view.AppendText(line, 0);
    view.resize(400, 600);  // every line in view
    host.resize(400, 600);
    SkinTest::ShowInsideScreen(&host);
    // Click the middle of each line's first word that is a link, and of the others.
    auto clickAt = [&](int block, int column) {
        QTextCursor cursor(view.document()->findBlockByNumber(block));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        const QPoint at = view.cursorRect(cursor).center() + QPoint(2, 0);
        Testing::Click(view.viewport(), at);
    };
    clickAt(0, 6);
    clickAt(1, 2);
    clickAt(2, 3);
    clickAt(3, 3);
    clickAt(4, 3);
    clickAt(0, 1);  // "go": no link
    host.hide();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "http://x");
    EXPECT_EQ(opened[1], "http://www.x");
    EXPECT_EQ(opened[2].toStdString(), longLink.substr(0, 511));
}

// The lines a read-only view holds after n lines: it grows to kMaxLines + kTrimLines, then keeps
// the last kMaxLines.
int KeptAfter(int n) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (++kept > CRichEditCtrlEx::kMaxLines + CRichEditCtrlEx::kTrimLines) {
            kept = CRichEditCtrlEx::kMaxLines;
        }
    }
    return kept;
}

// A flood of lines: the view keeps its last lines (KeptAfter), lays the batch out when the lines
// stop coming (or something looks at the view), and shows the last line; a line after a quiet time
// is laid out at once.
TEST_F(ChatBoxTest, AFloodKeepsTheLastLinesAndIsLaidOutWhenItEnds) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const int lines = 3 * CRichEditCtrlEx::kMaxLines;
    for (int i = 0; i < lines; ++i) view.AppendText("line " + std::to_string(i), 0);
    EXPECT_TRUE(view.InBatch());
    EXPECT_TRUE(view.document()->toPlainText().endsWith(
        QString::fromStdString("line " + std::to_string(lines - 1) + "\n")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.InBatch(); }, 5000));
    QTextDocument* doc = view.document();
    const int kept = KeptAfter(lines);
    EXPECT_EQ(doc->blockCount(), kept + 1);  // and the empty last one
    EXPECT_EQ(doc->begin().text().toStdString(), "line " + std::to_string(lines - kept));
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // The last line lies in view.
    const QTextBlock last = doc->lastBlock().previous();
    EXPECT_TRUE(view.viewport()->rect().intersects(view.cursorRect(QTextCursor(last))));

    // Looking at the view ends a batch at once.
    QTest::qWait(CRichEditCtrlEx::kBatchMs * 2);
    view.AppendText("after a pause", 0);
    EXPECT_FALSE(view.InBatch());
    view.AppendText("soon after", 0);
    EXPECT_TRUE(view.InBatch());
    view.resize(380, 300);
    EXPECT_FALSE(view.InBatch());
    EXPECT_EQ(doc->blockCount(), KeptAfter(lines + 2) + 1);
}

// Line i of a flood: colours, faces and links vary from line to line.
std::string FloodLine(int i) {
    std::string line = "line " + std::to_string(i);
    if (i % 4 == 1) line += " [01]";
    if (i % 5 == 0) line += " http://x.cn/" + std::to_string(i % 3);
    return line;
}
COLORREF FloodColour(int i) { return RGB(i % 200, 0, 255 - i % 250); }

// Everything of a document that shows: per paragraph its measures, per run its text, colour,
// font, link and picture.
std::vector<std::string> Shown(const QTextDocument* doc) {
    std::vector<std::string> out;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat paragraph = block.blockFormat();
        out.push_back("block " + std::to_string(paragraph.lineHeight()) + " " +
                      std::to_string(paragraph.lineHeightType()) + " " +
                      std::to_string(paragraph.leftMargin()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            out.push_back((it.fragment().text() + " " + format.foreground().color().name() + " " +
                           format.font().family() + " " +
                           QString::number(format.font().pointSizeF()) + " " + format.anchorHref() +
                           " " + QString::number(format.fontUnderline()) + " " +
                           (format.isImageFormat() ? format.toImageFormat().name() : QString()))
                              .toStdString());
        }
    }
    return out;
}

// After more lines than the bound the view holds exactly the last lines, in order, as a view that
// was given only those lines holds them, and the screen shows the same at its end and, scrolled
// back, at its first line.
TEST_F(ChatBoxTest, AFloodLeavesExactlyTheLastLines) {
    constexpr int kBound = CRichEditCtrlEx::kMaxLines + CRichEditCtrlEx::kTrimLines;
    struct Case {
        int lines;
        bool paintEachLine;  // the batch ends after each line, as when the view paints
    };
    // Line 0 is plain and line 501 has a face: the first cut drops a plain paragraph before one
    // with a face, the second (at kBound + kTrimLines + 2) the other way round.
    const Case cases[] = {
        {kBound, false},
        {kBound + 1, true},
        {kBound + CRichEditCtrlEx::kTrimLines + 3, false},
        {2 * kBound + 7, true},
    };
    host.move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + (c.paintEachLine ? " painted" : ""));
        view.Clear();
        for (int i = 0; i < c.lines; ++i) {
            view.AppendText(FloodLine(i), FloodColour(i));
            if (c.paintEachLine) view.EndBatch();
        }
        view.EndBatch();
        const int kept = KeptAfter(c.lines);
        ASSERT_EQ(view.document()->blockCount(), kept + 1);  // and the empty last one

        QWidget otherHost;
        otherHost.resize(host.size());
        otherHost.move(host.width() + 20, 0);
        CRichEditCtrlEx other;
        other.CreateControl(&otherHost, 8, ES_READONLY);
        other.SetFacePath(dir.path().toStdString() + "/", RGB(250, 250, 240));
        other.resize(view.size());
        otherHost.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&otherHost));
        for (int i = c.lines - kept; i < c.lines; ++i) {
            other.AppendText(FloodLine(i), FloodColour(i));
        }
        other.EndBatch();
        EXPECT_EQ(Shown(view.document()), Shown(other.document()));

        // The face's frames change with time: both views show the first.
        for (CRichEditCtrlEx* shown : {&view, &other}) {
            QMovie* movie = shown->FaceMovie("01.gif");
            ASSERT_NE(movie, nullptr);
            movie->setPaused(true);
            ASSERT_TRUE(movie->jumpToFrame(0));
        }
        EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
        const QTextBlock last = view.document()->lastBlock().previous();
        EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect(QTextCursor(last))));
        EXPECT_EQ(Testing::ScreenImage(&view), Testing::ScreenImage(&other));
        for (CRichEditCtrlEx* shown : {&view, &other}) {
            QApplication::setActiveWindow(shown->window());
            Testing::Click(shown, QPoint(shown->width() - 30, 5));
            Testing::Key(shown, Qt::Key_Home);
            EXPECT_EQ(shown->verticalScrollBar()->value(), 0);
        }
        EXPECT_EQ(Testing::ScreenImage(&view), Testing::ScreenImage(&other));
        Testing::SaveScreenIfFailed(&view);
        if (::testing::Test::HasFailure()) return;
    }
}

// In a flood, the calls the view queues to itself (each layout changes the scroll range, which
// queues the call that shows or hides the scroll bar) do not end the next line's batch: that
// would lay a flood out line by line. The queued call is posted here as the scroll bar posts it,
// and only the view's queued calls are delivered, so that no paint ends the batch.
TEST_F(ChatBoxTest, CallsTheViewQueuesToItselfLeaveTheBatchOpen) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (int i = 0; i < 60; ++i) view.AppendText("line " + std::to_string(i), 0);
    view.EndBatch();
    // The line after the layout may come too late for a batch; the next one opens it.
    view.AppendText("line 60", 0);
    for (int i = 61; i < 70; ++i) {
        view.AppendText("line " + std::to_string(i), 0);
        int calls = 0;
        QMetaObject::invokeMethod(
            &view, [&calls] { ++calls; }, Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
        ASSERT_EQ(calls, 1);
        ASSERT_TRUE(view.InBatch()) << i;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.InBatch(); }, 5000));
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    const QTextBlock last = view.document()->lastBlock().previous();
    EXPECT_EQ(last.text().toStdString(), "line 69");
    EXPECT_TRUE(view.viewport()->rect().intersects(view.cursorRect(QTextCursor(last))));
}

}  // namespace
