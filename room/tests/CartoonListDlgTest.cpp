// The props list: the rows of the menu with a prop id each, the posted target and prop that do
// not depend on the list afterwards, and releases outside the rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "room/CartoonListDlg.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/Font.h"

namespace {

constexpr char kFont[] = "宋体,12,0";
// The target 0x00000005'00000123: area 5, user number 0x123.
constexpr int kLow = 0x123;
constexpr int kHigh = 5;
constexpr std::int64_t kTarget = 0x500000123ll;

// The props of a game's menu, in menu order.
const std::vector<CartoonItem> kProps = {
    {1, nullptr, "赠送鲜花(3)"}, {7, nullptr, "魔法猪头(0)"},   {2, nullptr, "扔臭鸡蛋(12)"},
    {3, nullptr, "传情飞吻(1)"}, {4, nullptr, "美女打屁屁(0)"}, {5, nullptr, "显摆手机(2)"},
    {6, nullptr, "燃放烟花(9)"},
};

class CartoonListDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(root.path()).mkpath("common"));
        SkinTest::WriteStrip(root, "common/round.png", 10, 10, 1, 1, {QColor(0, 180, 0)});
        owner.onMessage = [this](UINT id, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (id == WM_GAMEUSEPROP && wParam == 0) {
                choices.push_back(*reinterpret_cast<const PropUseChoice*>(lParam));
            }
            return 0;
        };
        list = std::make_unique<CCartoonListDlg>(&owner);
        list->SetListDlgSkin(root.filePath("common").toStdString() + "\\", RGB(250, 250, 250),
                             RGB(0, 0, 150), RGB(255, 220, 0), RGB(0, 0, 0), GetFont(kFont));
    }
    void TearDown() override { Testing::SaveScreenIfFailed(list.get()); }

    QSize Open(const std::vector<CartoonItem>& items) {
        const QSize size = list->SetItems(kLow, kHigh, items);
        list->resize(size);
        list->move(300, 300);
        list->show();
        return size;
    }

    // Clicks at a point of the list; first runs once the click is handled, before anything the
    // click posted arrives (it is queued ahead of those).
    void ClickThen(QPoint at, const std::function<void()>& first) {
        bool ran = false;
        QMetaObject::invokeMethod(
            list.get(),
            [&] {
                ran = true;
                first();
            },
            Qt::QueuedConnection);
        Testing::Click(list.get(), at);
        EXPECT_TRUE(ran);
    }

    QTemporaryDir root;
    SkinTest::OwnerRecorder owner;
    std::vector<PropUseChoice> choices;
    std::unique_ptr<CCartoonListDlg> list;
};

TEST_F(CartoonListDlgTest, TheRowsAreTheMenusWithTheirPropIds) {
    QFontMetrics metrics(*GetFont(kFont));
    int widest = 0;
    for (const CartoonItem& item : kProps) {
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(item.text)));
    }
    EXPECT_EQ(Open(kProps), QSize(widest + 65, 20 * 7 + 5));
    ASSERT_EQ(list->Rows().size(), kProps.size());
    for (size_t i = 0; i < kProps.size(); ++i) {
        EXPECT_EQ(list->Rows()[i].id, kProps[i].propId);
        EXPECT_EQ(list->Rows()[i].text, kProps[i].text);
        const int top = 2 + 20 * static_cast<int>(i);
        EXPECT_EQ(list->Rows()[i].rect, (Rect{2, top, widest + 62, top + 20}));
    }
}

TEST_F(CartoonListDlgTest, ThePostedPropIsTheChosenRowsWhereverItStands) {
    for (size_t i = 0; i < kProps.size(); ++i) {
        choices.clear();
        Open(kProps);
        ClickThen(QPoint(40, 12 + 20 * static_cast<int>(i)), [&] {
            EXPECT_FALSE(list->isVisible()) << i;
            EXPECT_TRUE(choices.empty());  // posted: the owner acts after the list has hidden
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !choices.empty(); }, 5000)) << i;
        ASSERT_EQ(choices.size(), 1u);
        EXPECT_EQ(choices[0].propId, kProps[i].propId) << i;
        EXPECT_EQ(choices[0].targetId, kTarget) << i;
    }
    // The same prop in another place of another list.
    choices.clear();
    Open({kProps[6], kProps[2], kProps[0]});
    Testing::Click(list.get(), QPoint(40, 32));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !choices.empty(); }, 5000));
    EXPECT_EQ(choices[0].propId, 2);
}

TEST_F(CartoonListDlgTest, TheChoiceKeepsItsValuesThroughARefill) {
    Open(kProps);
    ClickThen(QPoint(40, 52), [&] {  // 扔臭鸡蛋
        EXPECT_TRUE(choices.empty());
        list->SetItems(9, 9, {kProps[0]});  // refilled before the owner handles it
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !choices.empty(); }, 5000));
    EXPECT_EQ(choices[0].propId, 2);
    EXPECT_EQ(choices[0].targetId, kTarget);
}

TEST_F(CartoonListDlgTest, AReleaseOutsideTheRowsPostsNothingAndKeepsTheListOpen) {
    const QSize size = Open(kProps);
    const QPoint outside[] = {QPoint(1, 10), QPoint(40, 1), QPoint(40, 142),
                              QPoint(size.width() - 2, 10), QPoint(40, size.height() - 1)};
    for (const QPoint p : outside) {
        Testing::Click(list.get(), p);
        EXPECT_TRUE(list->isVisible()) << p.x() << "," << p.y();
    }
    // A message posted to the owner after the clicks: when it comes, what they posted has too.
    constexpr UINT kMarker = WM_USER + 0x7FFF;
    bool marked = false;
    const auto record = owner.onMessage;
    owner.onMessage = [&](UINT id, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (id == kMarker) marked = true;
        return record(id, wParam, lParam);
    };
    ASSERT_TRUE(Platform::PostMsg(&owner, kMarker, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return marked; }, 5000));
    EXPECT_TRUE(choices.empty());
}

}  // namespace
