/*
 * Draws four clipped texts over a plain fill. BuildControls takes colours and fonts from the
 * skin's ini and places from a fixed table, leaving the texts alone, so it can run again for
 * another skin. SetText stores a text and repaints only its rectangle.
 */
#include "service/MatchWnd.h"

#include <QPainter>

#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

struct Layout {
    const char* fontKey;
    const char* colourKey;
    unsigned format;
    Rect rect;
};
// Indexed together with m_items, so the order must follow Item and the two lengths must agree.
constexpr Layout kLayout[] = {
    {"titlefont", "titlecolor", DT_CENTER, {15, 8, 230, 23}},
    {"textfont", "textcolor", 0, {15, 30, 230, 45}},
    {"textfont", "textcolor", 0, {15, 50, 230, 65}},
    {"textfont", "textcolor", 0, {15, 70, 230, 85}},
};

}  // namespace

CMatchWnd::CMatchWnd(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // no background erase
}

CMatchWnd::~CMatchWnd() = default;

void CMatchWnd::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    const std::string ini = skinFolder + "config.ini";
    m_background = IniReadColor("matchwnd", "bkgcolor", ini);
    for (size_t i = 0; i < m_items.size(); ++i) {
        TipTextItem& item = m_items[i];
        item.font = GetFont(IniReadString("matchwnd", kLayout[i].fontKey, ini));
        item.colour = IniReadColor("matchwnd", kLayout[i].colourKey, ini);
        item.format = kLayout[i].format;
        item.rect = kLayout[i].rect;
    }
    update();
}

void CMatchWnd::SetText(Item item, const std::string& text) {
    m_items[item].text = text;
    update(m_items[item].rect.ToQRect());
}

void CMatchWnd::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The opaque attribute makes this widget responsible for every pixel; without the fill, old
    // text would stay behind.
    painter.fillRect(rect(), ToQColor(m_background));
    for (const TipTextItem& item : m_items) {
        if (item.text.empty()) continue;
        painter.save();
        // Keeps a long text inside the rectangle that SetText invalidates.
        painter.setClipRect(item.rect.ToQRect());
        DrawTextPlain(painter, item.font, item.rect, TextFlagsFromDt(item.format),
                      QString::fromStdString(item.text), item.colour);
        painter.restore();
    }
}
