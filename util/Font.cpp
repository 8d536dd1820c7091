/*
 * Turns font texts and point sizes into QFont objects and keeps them in two maps, one keyed by the
 * exact text and one by tenths of a point. Either way of making a font first registers the
 * substitutes for the Song face, so that Qt can resolve it where it is not installed. The maps own
 * the fonts, and clearing one invalidates the pointers or references handed out from it.
 */
#include "util/Font.h"

#include <QStringList>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "util/StringUtil.h"

namespace {

constexpr int kMaxFaceBytes = 31;
constexpr char kSongTi[] = "宋体";
// The first of these that is installed: the face the program's packages bring, on whose metrics
// the skins are laid out, then the one a Debian desktop brings. Both hold the GBK characters.
constexpr const char* kCjkFallbacks[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC"};

void InstallSubstitutionsOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList faces;
        for (const char* face : kCjkFallbacks) faces << QString::fromUtf8(face);
        QFont::insertSubstitutions(QString::fromUtf8(kSongTi), faces);
    });
}

std::map<std::string, std::unique_ptr<QFont>>& SpecFonts() {
    static std::map<std::string, std::unique_ptr<QFont>> fonts;
    return fonts;
}

std::map<int, std::unique_ptr<QFont>>& PointFonts() {
    static std::map<int, std::unique_ptr<QFont>> fonts;
    return fonts;
}

}  // namespace

std::unique_ptr<QFont> CreateFontFromSpec(const std::string& spec) {
    std::vector<std::string> fields;
    if (SplitString(spec, ',', fields) < 3) return nullptr;
    InstallSubstitutionsOnce();
    auto font = std::make_unique<QFont>(QString::fromUtf8(TruncateGbk(fields[0], kMaxFaceBytes)));
    const int height = AtoiText(fields[1]);
    // "-12" and "12" both give 12 pixels. INT_MIN has no positive counterpart in an int, so
    // std::abs on it would be undefined.
    if (height != 0) font->setPixelSize(height == INT_MIN ? INT_MAX : std::abs(height));
    font->setWeight(AtoiText(fields[2]) == 1 ? QFont::Bold : QFont::Thin);
    font->setUnderline(fields.size() > 3 && AtoiText(fields[3]) == 1);
    font->setItalic(fields.size() > 4 && AtoiText(fields[4]) == 1);
    return font;
}

const QFont* GetFont(const std::string& spec) {
    auto& fonts = SpecFonts();
    auto found = fonts.find(spec);
    // A null result is stored too, so a bad text is parsed only once.
    if (found == fonts.end()) found = fonts.emplace(spec, CreateFontFromSpec(spec)).first;
    return found->second.get();
}

void FreeFonts() { SpecFonts().clear(); }

const QFont& GetPointFont(int tenths) {
    auto& fonts = PointFonts();
    std::unique_ptr<QFont>& font = fonts[tenths];
    if (!font) {
        InstallSubstitutionsOnce();
        font = std::make_unique<QFont>(QString::fromUtf8(kSongTi));
        // 105 gives 10.5 points; zero or less keeps the default size, as Qt takes only positive
        // sizes.
        if (tenths > 0) font->setPointSizeF(tenths / 10.0);
    }
    return *font;
}

void FreePointFonts() { PointFonts().clear(); }
