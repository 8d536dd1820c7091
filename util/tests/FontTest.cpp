#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "util/Font.h"

namespace {

TEST(Font, CreateFontFromSpec) {
    struct Case {
        std::string spec;
        bool made;
        std::string face;
        int pixels;
        int weight;
        bool underline;
        bool italic;
    };
    const std::string longFace(40, 'F');
    std::string longChinese;
    for (int i = 0; i < 20; ++i) longChinese += "宋";
    const Case cases[] = {
        {"宋体,12,0", true, "宋体", 12, QFont::Thin, false, false},
        {"宋体,12,1,1", true, "宋体", 12, QFont::Bold, true, false},
        {"宋体,24,1,0,1", true, "宋体", 24, QFont::Bold, false, true},
        {"宋体,13,0,1,1,1,1", true, "宋体", 13, QFont::Thin, true, true},
        {"宋体,12,2,2,2", true, "宋体", 12, QFont::Thin, false, false},
        {"宋体,-14,0", true, "宋体", 14, QFont::Thin, false, false},
        {"宋体, 12, 1", true, "宋体", 12, QFont::Bold, false, false},
        {longFace + ",12,0", true, longFace.substr(0, 31), 12, QFont::Thin, false, false},
        {longChinese + ",12,0", true, longChinese.substr(0, 15 * 3), 12, QFont::Thin, false, false},
        {"宋体,12", false, "", 0, 0, false, false},
        {"宋体", false, "", 0, 0, false, false},
        {"", false, "", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const std::unique_ptr<QFont> font = CreateFontFromSpec(c.spec);
        ASSERT_EQ(font != nullptr, c.made);
        if (!font) continue;
        EXPECT_EQ(font->family().toStdString(), c.face);
        EXPECT_EQ(font->pixelSize(), c.pixels);
        EXPECT_EQ(font->weight(), c.weight);
        EXPECT_EQ(font->underline(), c.underline);
        EXPECT_EQ(font->italic(), c.italic);
    }
}

TEST(Font, SongTiFallsBackToTheInstalledCjkFace) {
    const std::unique_ptr<QFont> font = CreateFontFromSpec("宋体,12,0");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(QFontInfo(*font).family(), "WenQuanYi Micro Hei");
    EXPECT_EQ(QFontInfo(*font).pixelSize(), 12);
    const QFontMetrics metrics(*font);
    EXPECT_TRUE(metrics.inFontUcs4(U'宋'));
    EXPECT_TRUE(metrics.inFontUcs4(U'厅'));
    EXPECT_GT(metrics.horizontalAdvance(QString::fromUtf8("大厅")), 12);
}

TEST(Font, GetFontCachesEachTextOnce) {
    FreeFonts();
    const QFont* first = GetFont("宋体,12,0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetFont("宋体,12,0"), first);
    const QFont* blank = GetFont("宋体, 12,0");
    ASSERT_NE(blank, nullptr);
    EXPECT_NE(blank, first);
    EXPECT_EQ(*blank, *first);
    EXPECT_EQ(GetFont("宋体, 12,0"), blank);
    EXPECT_NE(GetFont("宋体,12,1"), first);
    EXPECT_EQ(GetFont("宋体,12"), nullptr);
    EXPECT_EQ(GetFont("宋体,12"), nullptr);
    FreeFonts();
    const QFont* again = GetFont("宋体,12,0");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixelSize(), 12);
    FreeFonts();
}

TEST(Font, GetPointFont) {
    FreePointFonts();
    const QFont& twelve = GetPointFont(120);
    EXPECT_EQ(&GetPointFont(120), &twelve);
    EXPECT_EQ(twelve.family(), QString::fromUtf8("宋体"));
    EXPECT_DOUBLE_EQ(twelve.pointSizeF(), 12.0);
    const QFont& twelveHalf = GetPointFont(125);
    EXPECT_NE(&twelveHalf, &twelve);
    EXPECT_DOUBLE_EQ(twelveHalf.pointSizeF(), 12.5);
    EXPECT_EQ(QFontInfo(twelve).family(), "WenQuanYi Micro Hei");
    FreePointFonts();
}

}  // namespace
