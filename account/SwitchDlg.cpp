/*
 * Turns the comma-separated "skins" entry of the skin folder's config.ini into a grid of
 * thumbnails, and a click on one into a switch message or a download question. AddConfiguredSkins
 * filters the names, AddSkinItem adds and places the items, and the mouse handlers and paintEvent
 * work from the cells that LayoutItems computed. m_current and m_hover are indexes into m_items,
 * -1 for none, so a rebuild of the list has to reset them. BuildControls comes before the rest,
 * since it sets the folder that the pictures and the list are read from.
 */
#include "account/SwitchDlg.h"

#include <QPainter>
#include <algorithm>

#include "account/AccountOwner.h"
#include "base/LogThread.h"
#include "skin/BtnGoup.h"
#include "skin/PopupOwner.h"
#include "skin/SkinGeometry.h"
#include "util/Path.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

// Filled by AddConfiguredSkins with names that passed IsSkinName, and emptied by ReloadSkin before
// it reads the new list.
std::vector<std::string> g_skinNames;

namespace {

SkinVariant SwitchVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;
    variant.titleBand = CSwitchDlg::kDragBand;
    variant.ok = SkinVariant::OkKey::Ignore;
    variant.cancel = SkinVariant::CancelKey::Ignore;
    return variant;
}

constexpr char kCloseImage[] = "..\\common\\btn_cls.png";
constexpr int kCloseX = 480;
constexpr int kCloseY = 5;
constexpr int kLeft = 25;
constexpr int kTop = 90;
constexpr int kGap = 10;
constexpr int kFrames = 3;  // normal, hover, current

bool IsSkinNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}  // namespace

bool IsSkinName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), IsSkinNameChar);
}

CSwitchDlg::CSwitchDlg(QWidget* parent) : CSkinWindow<QDialog>(SwitchVariant(), parent) {}

CSwitchDlg::~CSwitchDlg() = default;

void CSwitchDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    // Only a loaded picture sets the size: one of 500 x 300 gives a window of 501 x 301, and
    // paintEvent fills the extra column and row with the window colour.
    if (LoadBackground(skinFolder + "bkg.png")) {
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    m_btnGroup->AddButton(kCloseBtn, skinFolder + kCloseImage, kCloseX, kCloseY, true, BTN_NORMAL);
    AddConfiguredSkins();
}

void CSwitchDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + "bkg.png");  // the size stays
    if (m_btnGroup) m_btnGroup->SetButtonImage(kCloseBtn, skinFolder + kCloseImage);
    // Indexes of the old list would mark whatever skin now stands there: the current
    // one is found again by its name, and nothing is hovered.
    const std::string current = m_current >= 0 && m_current < static_cast<int>(m_items.size())
                                    ? m_items[static_cast<size_t>(m_current)].name
                                    : std::string();
    // Both lists must be empty first, because AddConfiguredSkins only appends: AddSkinItem would
    // skip a name still listed and so keep the thumbnail of the old folder.
    m_items.clear();
    g_skinNames.clear();
    m_current = -1;
    m_hover = -1;
    AddConfiguredSkins();
    // When the new list lacks the name, m_current stays -1 and no item is drawn as current.
    if (!current.empty()) SelectSkinByName(current);
    update();
}

void CSwitchDlg::AddConfiguredSkins() {
    std::vector<std::string> fields;
    SplitString(IniReadString("config", "skins", m_skinFolder + "config.ini"), ',', fields);
    for (const std::string& field : fields) {
        // A name becomes a folder, a file, respath and an update key: nothing else is listed.
        if (!IsSkinName(field)) {
            LogFormat(LOG_WARN, "CSwitchDlg: skin name \"%s\" left out", field.c_str());
            continue;
        }
        // Stored before AddSkinItem drops repeats: "a,b,a" gives three names here but two items,
        // so an index into one list need not fit the other.
        g_skinNames.push_back(field);
        AddSkinItem(field);
    }
}

void CSwitchDlg::AddSkinItem(const std::string& name) {
    for (const SkinItem& item : m_items) {
        if (item.name == name) return;
    }
    SkinItem item;
    item.thumbnail.Load(m_skinFolder + name + ".png");
    item.name = name;
    m_items.push_back(std::move(item));
    LayoutItems();
    update();
}

// Every cell takes the size of the first thumbnail's frame, and other pictures are scaled into it
// when drawn. With a first picture of 600 x 120, w is 200 and h is 120, so item 3 stands in column
// 1, row 1, at left 25 + 210 = 235 and top 90 + 130 = 220. Without a first thumbnail the cells
// have no area.
void CSwitchDlg::LayoutItems() {
    int w = 0;
    int h = 0;
    if (!m_items.empty() && m_items.front().thumbnail) {
        w = m_items.front().thumbnail.width() / kFrames;
        h = m_items.front().thumbnail.height();
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int column = static_cast<int>(i % 2);
        const int row = static_cast<int>(i / 2);
        const int left = kLeft + column * (w + kGap);
        const int top = kTop + row * (h + kGap);
        m_items[i].rect = Rect{left, top, left + w, top + h};
    }
}

// index is written only on a hit, so a caller's starting value survives a miss.
bool CSwitchDlg::HitTestItem(int x, int y, int& index) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (PtInRect(m_items[i].rect, x, y)) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

void CSwitchDlg::SelectSkinByName(const std::string& name) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].name != name) continue;
        const int old = m_current;
        m_current = static_cast<int>(i);
        RedrawItem(old);
        RedrawItem(m_current);
        return;
    }
}

bool CSwitchDlg::IsSkinPresent(const std::string& name) {
    // The character test comes before the path is built: a name with a dot or a path separator
    // never gets joined to the program directory.
    if (!IsSkinName(name)) return false;
    return IsDirectory(FindFileNoCase(GetExeDir() + name));
}

// Ignores -1 and other indexes outside the list, which lets callers pass the previous mark without
// testing whether there was one.
void CSwitchDlg::RedrawItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    update(m_items[static_cast<size_t>(index)].rect.ToQRect());
}

void CSwitchDlg::OnBtnClick(int id) {
    if (id == kCloseBtn) hide();
}

void CSwitchDlg::OnMouseMove(int x, int y) {
    CSkinWindow<QDialog>::OnMouseMove(x, y);
    int index = -1;
    // Moving off every item keeps the last hover mark.
    if (!HitTestItem(x, y, index) || index == m_hover) return;
    const int old = m_hover;
    m_hover = index;
    RedrawItem(old);
    RedrawItem(m_hover);
}

void CSwitchDlg::OnLButtonUp(int x, int y) {
    CSkinWindow<QDialog>::OnLButtonUp(x, y);
    int index = -1;
    // The release alone chooses; where the button went down is not compared. Releasing on the skin
    // already current sends nothing.
    if (HitTestItem(x, y, index) && index != m_current) ChooseItem(index);
}

void CSwitchDlg::ChooseItem(int index) {
    const int old = m_current;
    m_current = index;
    RedrawItem(old);
    RedrawItem(m_current);
    // The mark has moved by now, but without a message receiver neither the switch nor the
    // download question follows, even when m_account is set.
    if (m_owner == nullptr) return;
    // A copy: the owner's switch rebuilds the items.
    const std::string name = m_items[static_cast<size_t>(index)].name;
    if (IsSkinPresent(name)) {
        SendToOwner(m_owner, WM_LOBBY_UPDATEPACKAGE, reinterpret_cast<WPARAM>(name.c_str()), 0);
    } else if (m_account != nullptr) {
        m_account->ShowMsgBox(MsgBoxCode::SkinDownload, 0, MsgBoxButtons::OkCancel, kDownloadText,
                              0, name);
    }
}

void CSwitchDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());  // one pixel wider than its picture
    if (m_background) painter.drawImage(QPoint(0, 0), *m_background);
    for (size_t i = 0; i < m_items.size(); ++i) {
        const SkinItem& item = m_items[i];
        if (!item.thumbnail) continue;
        const int index = static_cast<int>(i);
        // Current wins over hover when an item is both. For a picture 600 wide the current item is
        // cut from x = 400, the hovered one from 200 and a plain one from 0.
        const int frame = index == m_current ? 2 : index == m_hover ? 1 : 0;
        const int w = item.thumbnail.width() / kFrames;
        painter.drawImage(item.rect.ToQRect(), *item.thumbnail,
                          QRect(frame * w, 0, w, item.thumbnail.height()));
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}

void CSwitchDlg::DropPictures() {
    CSkinWindow<QDialog>::DropPictures();
    // Only the thumbnails are dropped; names, cells and both marks stay, so the grid needs no new
    // layout.
    for (SkinItem& item : m_items) item.thumbnail.Drop();
}
