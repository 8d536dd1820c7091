#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <random>
#include <vector>

#include "skin/PlayerList.h"
#include "skin/PlayerListWnd.h"
#include "skin/ScrollWnd.h"
#include "skin/tests/Host.h"
#include "skin/tests/MsgRecorder.h"
#include "skin/tests/PlayerSortReference.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/Font.h"
#include "util/Image.h"

namespace {

using SkinTest::MsgRecorder;

PlayerRows Rows(std::initializer_list<std::tuple<int64_t, int, std::vector<std::string>>> list) {
    PlayerRows rows;
    for (const auto& [key, value, texts] : list) rows[key] = PlayerListItem{value, texts, {}};
    return rows;
}

struct SortCase {
    const char* name;
    bool tableMode;
    int64_t pinned;
    PlayerRows rows;
    std::vector<int64_t> order;
};

TEST(PlayerListSort, PinnedRowThenGroupsInTheirOrder) {
    const SortCase cases[] = {
        {"table mode: own row, own table ascending by text 2, then the rest",
         true,
         100,
         Rows({{1, 7, {"0", "0", "9"}},
               {2, 7, {"0", "0", "3"}},
               {3, 2, {"0", "0", "1"}},
               {4, 9, {"0", "0", "0"}},
               {100, 7, {"0", "0", "5"}}}),
         {100, 2, 1, 4, 3}},
        {"plain mode: descending by text 0 below the pinned row",
         false,
         2,
         Rows({{1, 0, {"3"}}, {2, 0, {"1"}}, {3, 0, {"10"}}, {4, 0, {"7"}}}),
         {2, 3, 4, 1}},
        {"pinned key missing: no value is preferred",
         true,
         77,
         Rows({{1, 0, {"0", "0", "9"}}, {2, 5, {"0", "0", "1"}}, {3, 5, {"0", "0", "2"}}}),
         {2, 3, 1}},
        {"rows with too few texts are not shown",
         true,
         0,
         Rows({{1, 0, {"0", "0", "2"}}, {2, 0, {"0", "0"}}, {3, 0, {"0", "0", "1"}}}),
         {3, 1}},
    };
    for (const SortCase& c : cases) {
        EXPECT_EQ(SortPlayerRows(c.rows, c.tableMode, c.pinned), c.order) << c.name;
    }
}

TEST(PlayerListLayout, BarsAndContentSize) {
    struct Case {
        int w, h, columns, rows;
        bool hBar, vBar;
        int contentWidth, contentHeight;
    };
    const Case cases[] = {
        {200, 100, 150, 3, false, false, 200, 100},  // fits: content fills the view
        {200, 100, 150, 10, false, true, 186, 200}, {100, 100, 150, 3, true, false, 150, 86},
        {100, 100, 150, 5, true, true, 150, 100},    // the bottom strip makes the rows too long
        {100, 200, 95, 10, false, false, 100, 200},  // exactly as high as the view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " rows " << c.rows);
        const PlayerListLayout layout = LayoutPlayerList(c.w, c.h, c.columns, c.rows, 20, 0);
        EXPECT_EQ(layout.hBar, c.hBar);
        EXPECT_EQ(layout.vBar, c.vBar);
        EXPECT_EQ(layout.contentWidth, c.contentWidth);
        EXPECT_EQ(layout.contentHeight, c.contentHeight);
    }
}

TEST(PlayerListCells, NamesFramesAndWidths) {
    const std::pair<std::string, std::string> names[] = {
        {"abcdefghijklmn", "abcdefghij…"},
        {"abcdefghijkl", "abcdefghijkl"},
        {"abcdefghi中文", "abcdefghi…"},  // the 10th byte would split 中
        {"中文中文中文中", "中文中文中…"},
    };
    for (const auto& [name, shown] : names) EXPECT_EQ(ShortenPlayerName(name), shown) << name;

    const std::tuple<const char*, int, int> vip[] = {{"2", 4, 2},   {"0", 4, 0}, {"4", 4, -1},
                                                     {"-1", 4, -1}, {"x", 4, 0}, {"1", 0, -1}};
    for (const auto& [text, frames, frame] : vip) EXPECT_EQ(VipFrame(text, frames), frame) << text;
    const std::tuple<const char*, int, int> status[] = {{"6", 5, 3},  {"11", 5, 3}, {"3", 5, 2},
                                                        {"0", 5, -1}, {"9", 5, -1}, {"6", 3, -1}};
    for (const auto& [text, frames, frame] : status) {
        EXPECT_EQ(StatusFrame(text, frames), frame) << text;
    }
    EXPECT_EQ(ParseColumnWidths("15,22,x,,81"), (std::vector<int>{15, 22, 0, 0, 81}));
}

const QColor kVipFrames[] = {QColor(10, 10, 10), QColor(20, 20, 20), QColor(250, 200, 0),
                             QColor(40, 40, 40)};
const QColor kStatusFrames[] = {QColor(1, 50, 1), QColor(2, 60, 2), QColor(3, 70, 3),
                                QColor(0, 250, 250), QColor(5, 90, 5)};
constexpr COLORREF kNormal = RGB(0, 0, 80);
constexpr COLORREF kHover = RGB(200, 200, 255);
constexpr COLORREF kSelected = RGB(255, 200, 200);
constexpr COLORREF kText = RGB(0, 255, 0);
constexpr COLORREF kVipText = RGB(255, 0, 0);

class PlayerListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        skin.normalBkg = kNormal;
        skin.hoverBkg = kHover;
        skin.selectedBkg = kSelected;
        skin.font = GetFont("宋体,12,0");
        skin.textColor = kText;
        skin.vipTextColor = kVipText;
        skin.columnWidths = "20,20,100,60";
        skin.vipImage = SkinTest::WriteStrip(dir, "vip.png", 10, 10, 4, 1,
                                             {std::begin(kVipFrames), std::end(kVipFrames)});
        skin.statusImage = SkinTest::WriteStrip(
            dir, "status.png", 10, 10, 5, 1, {std::begin(kStatusFrames), std::end(kStatusFrames)});
        skin.scrollImage = SkinTest::WriteStrip(dir, "scrollbar.png", 14, 14, 7, 3,
                                                {QColor(90, 90, 90), QColor(120, 120, 120)});
        skin.vipFrames = 4;
        skin.statusFrames = 5;
        owner.readPointee = [](WPARAM w) { return *reinterpret_cast<const int64_t*>(w); };
        list = std::make_unique<CPlayerListWnd>(&owner, &host);
        list->Init(skin);
        list->resize(214, 200);
        host.resize(450, 300);  // room for the list made wider
        SkinTest::ShowInsideScreen(&host);
    }
    // The pointer rests on the host beside the list, so that the next test's first move is one.
    void TearDown() override {
        Testing::SaveScreenIfFailed(&host);
        if (host.isVisible()) Testing::MoveTo(&host, QPoint(440, 290));
    }

    // Rows 1..n, plain mode, ranked so that row k sorts k-th.
    void AddRanked(int n) {
        for (int k = 1; k <= n; ++k) {
            list->SetItem(k, 0, k == n, {"0", "0", "player" + std::to_string(k), ""});
        }
        // Text 0 is the VIP level and also the sort number: keep it 0 and pin nothing.
    }

    QImage Grab() { return Testing::ScreenImage(list.get()); }

    std::vector<std::pair<int64_t, LPARAM>> Notices() const {
        std::vector<std::pair<int64_t, LPARAM>> out;
        for (const auto& m : owner.msgs) {
            if (m.id == WM_PLAYERLISTNOTIFY) out.emplace_back(m.value, m.lParam);
        }
        return out;
    }
    // The notices of clicks (1 left, 2 right, 3 double), without those of the hover that the
    // pointer's moves bring.
    std::vector<std::pair<int64_t, LPARAM>> ClickNotices() const {
        std::vector<std::pair<int64_t, LPARAM>> out;
        for (const auto& notice : Notices()) {
            if (notice.second >= CPlayerListWnd::NOTIFY_LCLICK &&
                notice.second <= CPlayerListWnd::NOTIFY_DBLCLICK) {
                out.push_back(notice);
            }
        }
        return out;
    }

    QTemporaryDir dir;
    PlayerListSkin skin;
    MsgRecorder owner;
    QWidget host;
    std::unique_ptr<CPlayerListWnd> list;
};

TEST_F(PlayerListTest, RowsAddedWithoutRedrawShowAfterOneRedraw) {
    Grab();
    list->SetItem(5, 0, false, {"0", "0", "a", ""});
    list->SetItem(6, 0, false, {"0", "0", "b", ""});
    EXPECT_TRUE(list->Order().empty());
    list->SetItem(7, 0, true, {"0", "0", "c", ""});
    EXPECT_EQ(list->Order().size(), 3u);
    // Plain mode compares text 0 with >, so equal rows are exchanged: the order is the one the
    // exchange sort gives, the same every time.
    EXPECT_EQ(list->Order(), SortPlayerRows({{5, {0, {"0", "0", "a", ""}, {}}},
                                             {6, {0, {"0", "0", "b", ""}, {}}},
                                             {7, {0, {"0", "0", "c", ""}, {}}}},
                                            false, 0));
}

TEST_F(PlayerListTest, VipAndStatusFramesAndTheVipTextColour) {
    // The list has painted without rows: its icon strips are decoded when first drawn.
    const size_t before = SkinImageCacheSize();
    list->SetItem(1, 0, false, {"2", "6", "WWWWWWWW", ""});
    list->SetItem(2, 0, true, {"0", "0", "WWWWWWWW", ""});
    const QImage image = Grab();
    EXPECT_EQ(SkinImageCacheSize(), before + 2);
    const std::vector<int64_t> order = list->Order();
    ASSERT_EQ(order, (std::vector<int64_t>{1, 2}));  // descending by VIP level
    EXPECT_EQ(image.pixelColor(10, 10), kVipFrames[2]);
    EXPECT_EQ(image.pixelColor(30, 10), kStatusFrames[3]);
    EXPECT_EQ(image.pixelColor(10, 30), kVipFrames[0]);
    EXPECT_EQ(image.pixelColor(30, 30), QColor(ToQColor(kNormal)));  // status 0: no icon
    // Pixels of the text column that are mostly red (VIP text) or mostly green (plain text).
    auto inks = [&](int top, bool red) {
        int count = 0;
        for (int y = top; y < top + 20; ++y) {
            for (int x = 40; x < 140; ++x) {
                const QColor c = image.pixelColor(x, y);
                count +=
                    red ? (c.red() > 128 && c.green() < 64) : (c.green() > 128 && c.red() < 64);
            }
        }
        return count;
    };
    EXPECT_GT(inks(0, true), 20);
    EXPECT_EQ(inks(0, false), 0);
    EXPECT_GT(inks(20, false), 20);
    EXPECT_EQ(inks(20, true), 0);
}

TEST_F(PlayerListTest, BadIconNumbersDrawNoIcon) {
    list->SetItem(1, 0, true, {"9", "-3", "x", ""});
    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(ToQColor(kNormal)));
    EXPECT_EQ(image.pixelColor(30, 10), QColor(ToQColor(kNormal)));
}

TEST_F(PlayerListTest, HoverEnterRestAndLeaveNotices) {
    list->SetPinnedKey(42);
    // The window system's delivery runs the event loop: a rest ends only where the test lets it.
    constexpr int kNever = 3600 * 1000;
    list->SetHoverInterval(kNever);
    AddRanked(3);
    Grab();
    const std::vector<int64_t> order = list->Order();
    Testing::MoveTo(list.get(), {60, 5});
    EXPECT_EQ(list->HoverKey(), order[0]);
    EXPECT_EQ(Notices(), (std::vector<std::pair<int64_t, LPARAM>>{{order[0], 5}}));
    EXPECT_EQ(Grab().pixelColor(150, 2), QColor(ToQColor(kHover)));
    list->SetHoverInterval(1);  // the rest under way starts again, short
    QTRY_COMPARE_WITH_TIMEOUT(Notices().size(), size_t{2}, 5000);
    EXPECT_EQ(Notices()[1], std::make_pair(order[0], LPARAM{4}));
    list->SetHoverInterval(kNever);
    Testing::MoveTo(list.get(), {60, 25});
    EXPECT_EQ(Notices()[2], std::make_pair(order[1], LPARAM{5}));
    Testing::MoveTo(list.get(), {60, 150});  // below the rows
    EXPECT_EQ(Notices()[3], std::make_pair(int64_t{42}, LPARAM{6}));
    EXPECT_EQ(list->HoverKey(), 0);
    Testing::MoveTo(list.get(), {60, 45});
    Testing::LeaveAll();
    EXPECT_EQ(Notices().back(), std::make_pair(int64_t{42}, LPARAM{6}));
    EXPECT_EQ(list->HoverKey(), 0);
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(PlayerListTest, ClicksSelectAndTheSelectedRowClickedAgainIsNotRedrawn) {
    AddRanked(3);
    list->show();
    Testing::Settle();
    const std::vector<int64_t> order = list->Order();
    Testing::Click(list.get(), {60, 25});
    EXPECT_EQ(list->SelectedKey(), order[1]);
    EXPECT_EQ(Grab().pixelColor(150, 22), QColor(ToQColor(kSelected)));
    QCoreApplication::processEvents();
    PaintCounter counter;
    list->installEventFilter(&counter);
    Testing::Click(list.get(), {60, 30});
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    Testing::Click(list.get(), {60, 5}, Qt::RightButton);
    // A double click is a click, the double click and the release that ends it, as on Windows.
    Testing::DoubleClick(list.get(), {60, 45});
    Testing::Click(list.get(), {60, 150});  // no row
    list->removeEventFilter(&counter);
    EXPECT_EQ(ClickNotices(), (std::vector<std::pair<int64_t, LPARAM>>{{order[1], 1},
                                                                       {order[1], 1},
                                                                       {order[0], 2},
                                                                       {order[2], 1},
                                                                       {order[2], 3},
                                                                       {order[2], 1}}));
    EXPECT_EQ(list->SelectedKey(), order[2]);
    host.hide();
}

TEST_F(PlayerListTest, WheelAndBarsScrollAndTheWidthFollowsTheColumns) {
    AddRanked(50);  // 1000 pixels of rows in 200
    Grab();
    ASSERT_FALSE(list->VerticalBar()->isHidden());
    EXPECT_TRUE(list->HorizontalBar()->isHidden());
    const std::vector<int64_t> order = list->Order();
    Testing::Wheel(list.get(), {50, 50}, -1);  // 4 steps of 4 rows
    Grab();
    EXPECT_EQ(list->VerticalPos(), 320);
    EXPECT_EQ(list->HitTest(60, 5), order[16]);
    // Direct: the bar's own offset past the end, which no drag reports exactly.
    list->OnMessage(WM_SKINSCROLL, 1, 100000);
    EXPECT_EQ(list->VerticalPos(), 1000 - 200);
    EXPECT_EQ(list->HitTest(60, 195), order[49]);

    // Wider than the columns, then narrower: the content follows, no empty background.
    list->resize(400, 200);
    Grab();
    EXPECT_EQ(list->ContentWidth(), 386);
    list->resize(150, 200);
    Grab();
    EXPECT_EQ(list->ContentWidth(), 200);
    ASSERT_FALSE(list->HorizontalBar()->isHidden());
    // Direct: the bar's own offset past the end, as above.
    list->OnMessage(WM_SKINSCROLL, 0, 1000);
    EXPECT_EQ(list->HorizontalPos(), 200 - (150 - 14));
}

TEST_F(PlayerListTest, UpdateItemTextsRepaintsTheRowInPlace) {
    AddRanked(2);
    Grab();
    const std::vector<int64_t> order = list->Order();
    list->UpdateItemTexts(order[1], true, {"3", "0", "x", ""});  // would sort first
    EXPECT_EQ(list->Order(), order);                             // stays until a full layout
    EXPECT_EQ(Grab().pixelColor(10, 30), kVipFrames[3]);
    list->RemoveItem(order[0]);
    EXPECT_EQ(list->Order(), std::vector<int64_t>{order[1]});
    list->Clear();
    EXPECT_TRUE(list->Order().empty());
}

// Random rows for the order's property tests: few values and numbers, so that ties are common;
// texts that are not numbers, and rows with too few texts.
struct RandomRows {
    std::mt19937 random;
    explicit RandomRows(unsigned seed) : random(seed) {}
    int Below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    std::string Number() {
        static const char* const kTexts[] = {"0", "1", "2",          "3",          "-1",
                                             "x", "",  "2147483647", "-2147483648"};
        return kTexts[Below(9)];
    }
    PlayerListItem Item(bool tableMode) {
        PlayerListItem item;
        item.value = Below(4);
        const int texts = Below(10) == 0 ? Below(tableMode ? 3 : 1) : 4;
        for (int i = 0; i < texts; ++i) item.texts.push_back(Number());
        return item;
    }
};

TEST(PlayerListSort, MatchesTheExchangeSortOnRandomLists) {
    RandomRows gen(20240611);
    for (int list = 0; list < 3000; ++list) {
        const bool tableMode = gen.Below(2) == 0;
        const int size = gen.Below(40);
        PlayerRows rows;
        for (int i = 0; i < size; ++i) rows[1 + gen.Below(60)] = gen.Item(tableMode);
        // Pinned: a listed row, a missing key, or none.
        const int64_t pinned = gen.Below(3) == 0 ? 0 : 1 + gen.Below(60);
        ASSERT_EQ(SortPlayerRows(rows, tableMode, pinned),
                  SkinTest::ExchangeSortPlayerRows(rows, tableMode, pinned))
            << "list " << list << " table mode " << tableMode << " pinned " << pinned;
    }
}

// Rows joining, changing, leaving and the pinned row moving to another group, one at a time as a
// room sends them: after each layout the list shows the exchange sort's order of its rows.
TEST_F(PlayerListTest, RowsChangedOneAtATimeKeepTheExchangeSortOrder) {
    for (const bool tableMode : {false, true}) {
        SCOPED_TRACE(tableMode ? "table mode" : "plain mode");
        skin.tableMode = tableMode;
        list = std::make_unique<CPlayerListWnd>(&owner, &host);
        list->Init(skin);
        list->resize(214, 200);
        RandomRows gen(tableMode ? 7 : 8);
        PlayerRows model;
        const int64_t pinned = 5;
        list->SetPinnedKey(pinned);
        for (int step = 0; step < 1500; ++step) {
            const int64_t key = 1 + gen.Below(30);
            const int action = gen.Below(10);
            if (action < 6) {
                PlayerListItem item = gen.Item(tableMode);
                item.texts.resize(4);  // as the list pads them
                list->SetItem(key, item.value, true, item.texts);
                model[key] = item;
            } else if (action < 8) {
                list->RemoveItem(key);
                model.erase(key);
            } else if (model.count(key) != 0) {
                // New texts keep the row's place until the next layout, which the next row's
                // change brings.
                std::vector<std::string> texts(gen.Below(5) == 0 ? gen.Below(3) : 4);
                for (std::string& text : texts) text = gen.Number();
                list->UpdateItemTexts(key, true, texts);
                model[key].texts = texts;
                const int64_t other = key == 30 ? 1 : key + 1;
                PlayerListItem item = gen.Item(tableMode);
                item.texts.resize(4);
                list->SetItem(other, item.value, true, item.texts);
                model[other] = item;
            }
            ASSERT_EQ(list->Order(), SkinTest::ExchangeSortPlayerRows(model, tableMode, pinned))
                << "step " << step;
        }
        // Each shown row is hit where the order places it.
        const std::vector<int64_t> order = list->Order();
        for (size_t i = 0; i < order.size() && i < 9; ++i) {
            EXPECT_EQ(list->HitTest(60, static_cast<int>(i) * 20 + 5), order[i]) << i;
            EXPECT_EQ(list->RowRect(order[i]).top(), static_cast<int>(i) * 20) << i;
        }
    }
}

}  // namespace
