/*
 * Shows the mail list in pages beside one open mail and turns mouse and button input into changes
 * of the store. The entries live in m_store; m_detail is a copy of the open mail's header and has
 * to be set again through SetDetail when that entry changes. After the list grows or shrinks,
 * RelayoutList places the rows and UpdateCounter brings the unread count to the text and the
 * badge. Open and hovered mails are remembered by id, since indices shift. Store writes let events
 * run while they wait, so the list can change during them.
 */
#include "service/MailWnd.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "service/MailBodyView.h"
#include "service/ServiceOwner.h"
#include "skin/BtnGoup.h"
#include "skin/CheckGroup.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "skin/TipDlg.h"
#include "util/CodePage.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Path.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"
#include "util/TimeUtil.h"

namespace {

// CreateButtons and ReloadSkin both read this table, so a button's id and its picture file stay
// paired when the skin changes.
constexpr ButtonPlace kButtons[] = {
    {CMailWnd::kBackBtn, "btn_back.png", 487, 13, true},
    {CMailWnd::kDeleteCheckedBtn, "btn_delete.png", 68, 492, true},
    {CMailWnd::kLastPageBtn, "btn_lastpage.png", 98, 492, true},
    {CMailWnd::kNextPageBtn, "btn_nextpage.png", 168, 492, true},
    {CMailWnd::kLastMailBtn, "btn_lastmail.png", 223, 492, true},
    {CMailWnd::kNextMailBtn, "btn_nextmail.png", 273, 492, true},
    {CMailWnd::kDeleteOpenBtn, "btn_delete.png", 323, 492, true},
    {CMailWnd::kClaimBtn, "btn_get.png", 456, 413, false},
};

struct TextPlace {
    Rect rect;
    const char* font;
    unsigned format;
};
// DT_NOPREFIX keeps an ampersand in a mail title as a plain character instead of an underline
// mark.
constexpr unsigned kLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
// Indexed by the text constants, as is the colours array in BuildControls: a new text needs its
// entry at the same position in both.
constexpr TextPlace kTexts[CMailWnd::kTextCount] = {
    {{133, 493, 168, 505}, "宋体,13,0", DT_CENTER | kLine},  // page number
    {{230, 41, 540, 61}, "宋体,16,1", DT_CENTER | kLine},    // title
    {{230, 67, 370, 80}, "宋体,13,0", DT_LEFT | kLine},      // sender
    {{360, 67, 535, 80}, "宋体,13,0", DT_LEFT | kLine},      // time
    {{215, 16, 395, 29}, "宋体,12,0", DT_LEFT | kLine},      // counter
};
// The left edges lie 78 apart. The hit test in OnMouseMove counts three slots as well, so the
// numbers change together.
constexpr int kSlotLeft[3] = {220, 298, 376};
constexpr int kSlotTop = 390;
constexpr int kRowLeft = 18;
constexpr int kRowTop = 84;
constexpr int kCheckLeft = 20;

// The right and bottom edges are outside. Rows touch, the bottom of one being the top of the next,
// so a point on the shared edge belongs to the lower row alone.
bool Contains(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// One frame of a strip of cols x rows equal frames.
QSize FrameSize(QSize strip, int cols, int rows) {
    // Integer division drops leftover pixels: a strip 100 wide with 3 columns gives frames 33
    // wide. An invalid strip gives QSize(), whose sides are -1 in Qt, not 0.
    return strip.isValid() ? QSize(strip.width() / cols, strip.height() / rows) : QSize();
}
QSize FrameSize(const CDeferredImage& image, int cols, int rows) {
    return image ? FrameSize(image.size(), cols, rows) : QSize();
}

// Column and row count from 0. The target decides the drawn size, so a frame from a new skin with
// other measures is scaled into the place laid out at build time.
void DrawFrame(QPainter& painter, const QImage* image, int cols, int rows, int col, int row,
               const QRect& target) {
    if (image == nullptr) return;
    const QSize frame = FrameSize(image->size(), cols, rows);
    painter.drawImage(target, *image,
                      QRect(QPoint(col * frame.width(), row * frame.height()), frame));
}

std::string MailDate(int32_t time) {
    // Zero stands for no time and gets a fixed text. Other times are cut to ten characters, the
    // length of a date such as 2024-05-01.
    if (time == 0) return "0000-00-00 00:00:00";
    return FormatDateTime(time).substr(0, 10);
}

// The height the tip gives a wrapped text.
int WrappedHeight(const std::string& text) {
    // The tip's text column is 144 wide, which holds twelve 12-pixel Chinese characters or 24 GBK
    // bytes a line. So 30 bytes give two lines, 24 high; the height stops at three lines, 36,
    // however long the text is.
    const size_t bytes = GbkLength(text);
    return bytes <= 24 ? 12 : bytes <= 48 ? 24 : 36;
}

SkinVariant MailVariant() {
    SkinVariant variant = PageVariant();
    variant.trackLeave = true;  // the rows' hover and the attachment tip need the leave
    return variant;
}

}  // namespace

// Fills the fields only. The tip, the check group and m_texts hold colours handed to them earlier,
// so the caller has to pass the new ones on, as ReloadSkin does.
void MailSkin::Read(const std::string& file) {
    unreadName = IniReadColor("config", "unreadnamecolor", file);
    readName = IniReadColor("config", "readnamecolor", file);
    attachment = IniReadColor("config", "attachmentcolor", file);
    text = IniReadColor("config", "textcolor", file);
    infoName = IniReadColor("config", "infonamecolor", file);
    info = IniReadColor("config", "infocolor", file);
    tipBackground = IniReadColor("tip", "bkgcolor", file);
    tipShadow = IniReadColor("tip", "shadowcolor", file);
    tipName = IniReadColor("tip", "propnamecolor", file);
    tipUse = IniReadColor("tip", "usecolor", file);
    tipDescription = IniReadColor("tip", "dspcolor", file);
}

CMailWnd::CMailWnd(QWidget* parent) : CSkinWindow<QWidget>(MailVariant(), parent) {
    SetHoverInterval(kTipRestMs);
}

CMailWnd::~CMailWnd() = default;

// ---- building and the skin

void CMailWnd::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    m_skin.Read(skinFolder + "config.ini");
    LoadBackground(skinFolder + "bkg.png");
    LoadImages();
    // Measured once from the loaded strips, so LoadImages must come first; the slots below and
    // RelayoutList build on these sizes. The column and row counts must match those given to
    // DrawFrame in paintEvent, or frames would be cut in the wrong places.
    m_rowSize = FrameSize(m_images.row, 3, 1);
    m_iconSize = FrameSize(m_images.icon, 2, 1);
    m_checkSize = FrameSize(m_images.check, 4, 2);
    m_markSize = FrameSize(m_images.mark, 2, 1);
    m_slotSize = FrameSize(m_images.slot, 2, 1);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i] = {kSlotLeft[i], kSlotTop, kSlotLeft[i] + m_slotSize.width(),
                      kSlotTop + m_slotSize.height()};
    }
    CreateButtons();
    m_checkGroup = std::make_unique<CCheckGroup>();
    m_checkGroup->Init(this, this, skinFolder + "check.png", m_skin.text, GetFont("宋体,12,0"));
    m_checkGroup->AddItem(kSelectAllCheck, "全选", kCheckAllRect, false, true);

    // The Qt parent owns the view, so the plain pointer is not deleted here. It has to exist
    // before ShowEmptyPage, which does nothing without it.
    m_body = new CMailBodyView(this);
    m_body->setObjectName("mailbody");
    m_body->setGeometry(kBodyRect.ToQRect());
    m_body->SetLinkHandler([this](const std::string& url) {
        if (m_owner != nullptr) m_owner->OpenLink(url);
    });
    ShowEmptyPage();

    m_tip = std::make_unique<CTipDlg>(nullptr, this);
    m_tip->SetColours(m_skin.tipBackground, m_skin.tipShadow);
    m_tip->SetFonts(GetFont("宋体,12,0"), GetFont("宋体,12,0,1"));

    // In the order of the text constants: page number, title, sender, time, counter.
    const COLORREF colours[kTextCount] = {m_skin.text, m_skin.infoName, m_skin.info, m_skin.info,
                                          m_skin.text};
    for (int i = 0; i < kTextCount; ++i) {
        TipTextItem& item = m_texts[static_cast<size_t>(i)];
        item = TipTextItem{};
        item.rect = kTexts[i].rect;
        item.font = GetFont(kTexts[i].font);
        item.format = kTexts[i].format;
        item.colour = colours[i];
    }
    // These two come after the loop, which resets each item together with its text; run earlier,
    // the page number and the counter they write would be lost.
    RelayoutList();
    UpdateCounter();
}

// ReloadSkin names the same five files again, so a renamed picture has to be changed in both
// places.
void CMailWnd::LoadImages() {
    const std::string& f = m_skinFolder;
    m_images.icon.Load(f + "icon.png");
    m_images.check.Load(f + "check.png");
    m_images.mark.Load(f + "mail.png");
    m_images.row.Load(f + "mailbkg.png");
    m_images.slot.Load(f + "atbkg.png");
}

// The measured frame sizes are kept apart from the pictures, so layout and hit tests go on working
// after the strips are dropped.
void CMailWnd::DropPictures() {
    CSkinWindow<QWidget>::DropPictures();
    for (CDeferredImage* image :
         {&m_images.icon, &m_images.check, &m_images.mark, &m_images.row, &m_images.slot}) {
        image->Drop();
    }
}

void CMailWnd::CreateButtons() {
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, m_skinFolder, kButtons);
}

void CMailWnd::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    m_skin.Read(skinFolder + "config.ini");
    // Each image that was loaded is replaced; the frame sizes and places stay as built.
    if (m_background) m_background.Load(skinFolder + "bkg.png");
    // A strip that is not there is passed over: frame sizes are measured in BuildControls only, so
    // one that first appeared now would have no size to be drawn at.
    const auto reload = [&](CDeferredImage& image, const char* file) {
        if (image) image.Load(skinFolder + file);
    };
    reload(m_images.icon, "icon.png");
    reload(m_images.check, "check.png");
    reload(m_images.mark, "mail.png");
    reload(m_images.row, "mailbkg.png");
    reload(m_images.slot, "atbkg.png");
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    if (m_checkGroup) m_checkGroup->SetSkin(skinFolder + "check.png", m_skin.text);
    if (m_body) m_body->Refresh();
    if (m_tip) {
        m_tip->SetColours(m_skin.tipBackground, m_skin.tipShadow);
        m_tip->update();
    }
    // m_texts holds copies of the colours, so reading the new skin alone would leave these five in
    // the old ones.
    m_texts[kPageText].colour = m_skin.text;
    m_texts[kCounterText].colour = m_skin.text;
    m_texts[kTitleText].colour = m_skin.infoName;
    m_texts[kSenderText].colour = m_skin.info;
    m_texts[kTimeText].colour = m_skin.info;
    update();
}

// ---- the store

void CMailWnd::LoadMailStore(const std::string& account) {
    m_store.LoadMailStore(GetExeDir(), account);
    // Nothing of the last account's page stays.
    m_page = 0;
    m_hoverId.reset();
    // CloseDetail leaves m_openId alone, so it is cleared here. ShowMailBox opens the first mail
    // only when both m_openId and m_detail are empty; an id left over would keep the new account's
    // first mail closed.
    m_openId.reset();
    m_hoverSlot = -1;
    CloseDetail();
    RelayoutList();
    UpdateCounter();
}

void CMailWnd::AddMail(MailInfo header) {
    // Taken before the header is moved into the store, because it is needed again below.
    const int id = header.id;
    m_store.AddMail(std::move(header));
    AfterListed(id);
    // A new entry has no rectangles yet and pushes the ones after it down a row, so the whole list
    // is placed again.
    RelayoutList();
    UpdateCounter();
}

void CMailWnd::AfterListed(int id) {
    // The open mail shows what was listed for it last.
    const int at = m_store.Find(id);
    if (m_detail && m_detail->id == id && at >= 0) {
        // Copied from the list and not from the received header, because the store has cut the
        // title and sender to their widths and clamped the items.
        SetDetail(m_store.Mails()[static_cast<size_t>(at)].header);
    }
}

void CMailWnd::WriteMailBody(int id, const std::string& body) { m_store.WriteMailBody(id, body); }

void CMailWnd::WriteMailHeader(const MailInfo& header) { m_store.WriteMailHeader(header); }

void CMailWnd::SaveMailIndex() { m_store.SaveMailIndex(); }

void CMailWnd::StoreMails(const std::vector<ReceivedMail>& mails) {
    m_store.StoreMails(mails);
    // Events run while the batch is written, so a mail of it may already be deleted. AfterListed
    // looks each one up by id and passes over those that are gone.
    for (const ReceivedMail& mail : mails) AfterListed(mail.header.id);
    RelayoutList();
    UpdateCounter();
}

// Removes the files and the entry only. The index, the layout, the counter and an open detail are
// left to the caller; DeleteChecked and DeleteOpen finish with AfterDelete.
void CMailWnd::RemoveMail(int id) { m_store.RemoveMail(id); }

void CMailWnd::MarkRead(int id) {
    // The store answers false for a mail that is already read or not listed, so opening a mail a
    // second time sends no second request.
    if (!m_store.MarkRead(id)) return;
    RepaintRow(id);
    if (m_owner != nullptr) m_owner->RequestMarkMail(id, 2);
}

void CMailWnd::ClearAttachments(int id) {
    if (!m_store.ClearAttachments(id)) return;
    if (m_detail && m_detail->id == id) {
        // m_detail still holds the old items, and the slots are painted from it, so the emptied
        // header is copied over it.
        SetDetail(m_store.Mails()[static_cast<size_t>(m_store.Find(id))].header);
        if (m_btnGroup) m_btnGroup->ShowButton(kClaimBtn, false);
        if (m_body) m_body->Refresh();
        update();
    } else {
        RepaintRow(id);
    }
}

// ---- the list and the open mail

int CMailWnd::PageCount() const {
    const int n = static_cast<int>(m_store.Mails().size());
    // Rounds up: with ten rows a page, 21 mails give (21 + 9) / 10 = 3 pages. An empty list still
    // counts as one page, so the text reads 1/1.
    return std::max(1, (n + kRowsPerPage - 1) / kRowsPerPage);
}

size_t CMailWnd::PageBegin() const {
    // Deletions can leave m_page beyond the end until RelayoutList corrects it. The limit then
    // makes the range empty, so loops from PageBegin to PageEnd stay inside the list.
    return std::min(m_store.Mails().size(), static_cast<size_t>(m_page) * kRowsPerPage);
}

size_t CMailWnd::PageEnd() const {
    return std::min(m_store.Mails().size(), PageBegin() + kRowsPerPage);
}

// Places the mails of all pages, not just the shown one, so turning a page needs no new layout.
// With rows 40 high, the third mail of a page gets k = 2 and spans 84 + 80 = 164 to 204; a check
// box 16 high is centred at 164 + 12 = 176.
void CMailWnd::RelayoutList() {
    std::vector<MailEntry>& mails = m_store.Mails();
    const int h = m_rowSize.height();
    for (size_t i = 0; i < mails.size(); ++i) {
        const int k = static_cast<int>(i % kRowsPerPage);
        MailEntry& e = mails[i];
        e.rowRect = {kRowLeft, kRowTop + k * h, kRowLeft + m_rowSize.width(),
                     kRowTop + (k + 1) * h};
        const int top = e.rowRect.top + (h - m_checkSize.height()) / 2;
        e.checkRect = {kCheckLeft, top, kCheckLeft + m_checkSize.width(),
                       top + m_checkSize.height()};
    }
    // Deleting the last page's mails lowers the page count, so the page moves back to the last one
    // that still exists.
    if (m_page > PageCount() - 1) m_page = PageCount() - 1;
    UpdatePageText();
    update();
}

void CMailWnd::UpdatePageText() {
    // m_page counts from 0, the shown number from 1.
    m_texts[kPageText].text = std::to_string(m_page + 1) + "/" + std::to_string(PageCount());
}

void CMailWnd::UpdateCounter() {
    const int unread = m_store.UnreadCount();
    std::string text;
    FormatString(text, "邮件: %d 封 （%d 封 未读）", static_cast<int>(m_store.Mails().size()),
                 unread);
    m_texts[kCounterText].text = text;
    update(m_texts[kCounterText].rect.ToQRect());
    if (m_badge) m_badge(unread);
}

// The index must lie inside the list. Opening can turn an unread mail into a read one without
// touching the counter, so the callers run UpdateCounter afterwards, directly or through
// AfterDelete.
void CMailWnd::OpenMail(size_t index) {
    const int id = m_store.Mails()[index].header.id;
    MarkRead(id);
    // Taken only after MarkRead, so the copy in m_detail has its read flag set. A reference held
    // across MarkRead could dangle, because its disk write lets events run that may change the
    // list.
    const MailInfo& header = m_store.Mails()[index].header;
    if (m_body) m_body->ShowFile(m_store.BodyPath(id));
    if (m_btnGroup) m_btnGroup->ShowButton(kClaimBtn, header.itemCount > 0);
    m_openId = id;
    SetDetail(header);
    update();
}

void CMailWnd::SetDetail(const MailInfo& header) {
    // A copy, so the texts and the slots stay valid when the store inserts or erases entries.
    m_detail = header;
    m_texts[kTitleText].text = header.title;
    m_texts[kSenderText].text = "发件人: " + header.sender;
    m_texts[kTimeText].text = "时间: " + FormatDateTime(header.time);
}

void CMailWnd::CloseDetail() {
    m_detail.reset();
    for (int i : {kTitleText, kSenderText, kTimeText}) m_texts[static_cast<size_t>(i)].text.clear();
    if (m_btnGroup) m_btnGroup->ShowButton(kClaimBtn, false);
    ShowEmptyPage();
}

std::string CMailWnd::EmptyPagePath() const { return GetExeDir() + "mail/0.html"; }

void CMailWnd::ShowEmptyPage() {
    if (m_body) m_body->ShowFile(EmptyPagePath());
}

void CMailWnd::ShowMailBox() {
    // Picks the first mail only when none has been opened yet; otherwise the page comes back as it
    // was left. Opening marks the mail read, hence the new count.
    if (!m_openId && !m_detail && !m_store.Mails().empty()) {
        OpenMail(0);
        UpdateCounter();
    }
    show();
}

void CMailWnd::RepaintRow(int id) {
    const int at = m_store.Find(id);
    // The id may belong to a mail deleted since it was remembered; then there is nothing to
    // repaint.
    if (at >= 0) update(m_store.Mails()[static_cast<size_t>(at)].rowRect.ToQRect());
}

bool CMailWnd::PageAllChecked() const {
    const size_t begin = PageBegin(), end = PageEnd();
    // An empty page does not count as fully checked, so the select-all box is off once the last
    // mail is deleted.
    if (begin == end) return false;
    for (size_t i = begin; i < end; ++i) {
        if (!m_store.Mails()[i].IsChecked()) return false;
    }
    return true;
}

void CMailWnd::SetPageChecks(int state) {
    for (size_t i = PageBegin(); i < PageEnd(); ++i) m_store.Mails()[i].checkState = state;
    update();
}

// ---- buttons

void CMailWnd::OnBtnClick(int id) {
    switch (id) {
        case kBackBtn:
            // Without an owner the button still hides this page.
            if (m_owner != nullptr)
                m_owner->ShowPage(m_owner->CentrePage(IServiceOwner::kRoomPage));
            hide();
            return;
        case kLastPageBtn:
            if (m_page >= 1) TurnPage(m_page - 1);
            return;
        case kNextPageBtn:
            if (m_page < PageCount() - 1) TurnPage(m_page + 1);
            return;
        case kLastMailBtn:
            StepMail(-1);
            return;
        case kNextMailBtn:
            StepMail(1);
            return;
        case kDeleteCheckedBtn:
            DeleteChecked();
            return;
        case kDeleteOpenBtn:
            DeleteOpen();
            return;
        case kClaimBtn:
            // Only asks for the items. They stay in the list and on the page until
            // ClearAttachments is called for this mail.
            if (m_detail && m_detail->itemCount != 0 && m_owner != nullptr) {
                m_owner->RequestMarkMail(m_detail->id, 3);
            }
            return;
        default:
            return;
    }
}

void CMailWnd::TurnPage(int page) {
    // Set before SetPageChecks, which clears the marks of the page now shown and not of the one
    // left behind. The caller has checked that the page exists.
    m_page = page;
    UpdatePageText();
    if (m_checkGroup) m_checkGroup->SetCheck(kSelectAllCheck, false);
    SetPageChecks(0);
    update();
}

void CMailWnd::StepMail(int step) {
    if (!m_detail) return;
    const int at = m_store.Find(m_detail->id);
    if (at < 0) return;
    // The list runs from the greatest id down, so -1 goes to the mail with the next greater id and
    // 1 to the next smaller one. At either end nothing happens.
    const int next = at + step;
    if (next < 0 || next >= static_cast<int>(m_store.Mails().size())) return;
    OpenMail(static_cast<size_t>(next));
    UpdateCounter();
    update();
}

void CMailWnd::DeleteChecked() {
    if (m_checkGroup) m_checkGroup->SetCheck(kSelectAllCheck, false);
    // Only the shown page's marks: a page turned away from keeps its marks, unseen.
    std::vector<int> ids;
    // The ids are gathered before anything is removed: each removal shifts the indices and the end
    // of the page, so erasing inside this loop would skip rows.
    for (size_t i = PageBegin(); i < PageEnd(); ++i) {
        if (m_store.Mails()[i].IsChecked()) ids.push_back(m_store.Mails()[i].header.id);
    }
    if (ids.empty()) {
        if (m_owner != nullptr) {
            m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "请您先选择邮件");
        }
        return;
    }
    bool openRemoved = false;
    for (int id : ids) {
        if (m_detail && m_detail->id == id) openRemoved = true;
        RemoveMail(id);
    }
    if (m_store.Mails().empty()) {
        CloseDetail();
    } else if (openRemoved) {
        // The open mail is replaced only when it was among the deleted ones. The first mail takes
        // its place, and page 0 is shown so that its row is in sight.
        OpenMail(0);
        m_page = 0;
    }
    AfterDelete();
}

void CMailWnd::DeleteOpen() {
    if (!m_detail) return;
    // Found before the removal, because the next mail then moves into this index. With five mails
    // and the one at 2 open, the former 3 opens; if the one at 4 was open, index 4 is past the end
    // and the first mail opens.
    const int at = m_store.Find(m_detail->id);
    RemoveMail(m_detail->id);
    const std::vector<MailEntry>& mails = m_store.Mails();
    if (at >= 0 && static_cast<size_t>(at) < mails.size()) {
        OpenMail(static_cast<size_t>(at));
    } else if (mails.empty()) {
        CloseDetail();
    } else {
        OpenMail(0);
        m_page = 0;
    }
    AfterDelete();
}

void CMailWnd::AfterDelete() {
    UpdateCounter();
    // Saved once here and not in RemoveMail, so deleting many mails writes the index a single
    // time.
    SaveMailIndex();
    // Must come before PageAllChecked: it brings m_page back into range, and the select-all box
    // has to describe the page shown after that.
    RelayoutList();
    if (m_checkGroup) m_checkGroup->SetCheck(kSelectAllCheck, PageAllChecked());
}

void CMailWnd::OnCheck(int id, bool checked) {
    if (id != kSelectAllCheck) return;
    // The group's constants go straight into checkState, where IsChecked takes 4 and above as
    // checked.
    SetPageChecks(checked ? CHECK_CHECKED : CHECK_NORMAL);
}

// ---- the mouse

void CMailWnd::OnMouseMove(int x, int y) {
    std::vector<MailEntry>& mails = m_store.Mails();
    for (size_t i = PageBegin(); i < PageEnd(); ++i) {
        MailEntry& e = mails[i];
        const int before = e.checkState;
        // Entering turns 0 into 1 and 4 into 5, while a pressed 2 or 6 stays pressed as long as
        // the mouse is on the box. Leaving falls back to 0 or 4, so dragging off a pressed box
        // cancels the click.
        if (Contains(e.checkRect, x, y)) {
            if (e.checkState == 0) e.checkState = 1;
            if (e.checkState == 4) e.checkState = 5;
        } else {
            if (e.checkState == 1 || e.checkState == 2) e.checkState = 0;
            if (e.checkState == 5 || e.checkState == 6) e.checkState = 4;
        }
        if (e.checkState != before) update(e.checkRect.ToQRect());
        // An empty m_hoverId differs from every id, so the first row entered is taken too. The old
        // row is repainted as well, or it would keep its hover frame.
        if (Contains(e.rowRect, x, y) && m_hoverId != e.header.id) {
            if (m_hoverId) RepaintRow(*m_hoverId);
            m_hoverId = e.header.id;
            update(e.rowRect.ToQRect());
        }
    }
    int slot = -1;
    for (int j = 0; j < 3; ++j) {
        if (Contains(m_slots[static_cast<size_t>(j)], x, y)) slot = j;
    }
    if (slot >= 0) {
        // Repaints only when the slot changes, and then both the old one and the new one.
        if (slot != m_hoverSlot) {
            if (m_hoverSlot >= 0) update(SlotRect(m_hoverSlot).ToQRect());
            update(SlotRect(slot).ToQRect());
            m_hoverSlot = slot;
        }
    } else {
        if (m_hoverSlot >= 0) update(SlotRect(m_hoverSlot).ToQRect());
        m_hoverSlot = -1;
        // Hidden as soon as the mouse is on none of the slots, without waiting for the rest timer.
        HideTip();
    }
    // The buttons, leave tracking and the rest timer that brings the tip.
    CSkinWindow<QWidget>::OnMouseMove(x, y);
    if (m_checkGroup) m_checkGroup->OnMouseMove(x, y);
}

void CMailWnd::OnLButtonDown(int x, int y) {
    std::vector<MailEntry>& mails = m_store.Mails();
    for (size_t i = PageBegin(); i < PageEnd(); ++i) {
        MailEntry& e = mails[i];
        const int before = e.checkState;
        if (Contains(e.checkRect, x, y)) {
            // Pressing only moves to 2 or 6; the mark itself changes in OnLButtonUp, when the
            // button is released on the same box.
            if (e.checkState == 0 || e.checkState == 1) e.checkState = 2;
            if (e.checkState == 4 || e.checkState == 5) e.checkState = 6;
        } else {
            if (e.checkState == 1 || e.checkState == 2) e.checkState = 0;
            if (e.checkState == 5 || e.checkState == 6) e.checkState = 4;
        }
        if (e.checkState != before) update(e.checkRect.ToQRect());
    }
    CSkinWindow<QWidget>::OnLButtonDown(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonDown(x, y);
}

void CMailWnd::OnLButtonUp(int x, int y) {
    std::vector<MailEntry>& mails = m_store.Mails();
    for (size_t i = PageBegin(); i < PageEnd(); ++i) {
        MailEntry& e = mails[i];
        if (Contains(e.checkRect, x, y)) {
            // A pressed box flips and stays under the mouse: 2 becomes 5, checked, and 6 becomes
            // 1, unchecked. A release on a box that was not pressed changes nothing.
            if (e.checkState == 2) {
                e.checkState = 5;
                // Asked after the new state is set, since this row counts too. Marking the last
                // open box of the page switches select-all on; clearing a single one switches it
                // off below.
                if (PageAllChecked() && m_checkGroup) m_checkGroup->SetCheck(kSelectAllCheck, true);
            } else if (e.checkState == 6) {
                e.checkState = 1;
                if (m_checkGroup) m_checkGroup->SetCheck(kSelectAllCheck, false);
            }
            update(e.checkRect.ToQRect());
            // The box lies inside the row, so without this a click on it would also open the mail.
            continue;
        }
        if (e.checkState == 1 || e.checkState == 2) e.checkState = 0;
        if (e.checkState == 5 || e.checkState == 6) e.checkState = 4;
        if (Contains(e.rowRect, x, y) && m_openId != e.header.id) {
            if (m_openId) RepaintRow(*m_openId);
            // Do not use e after this call: opening can write to disk, and events handled
            // meanwhile may change the list it refers to.
            OpenMail(i);
            UpdateCounter();
        }
    }
    CSkinWindow<QWidget>::OnLButtonUp(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonUp(x, y);
}

void CMailWnd::OnMouseLeave() { CSkinWindow<QWidget>::OnMouseLeave(); }

void CMailWnd::OnMouseHover(int x, int y) {
    if (!m_detail) return;
    // Only slots that hold an item bring a tip. itemCount indexes both items and m_slots, so it
    // must not exceed the number of either.
    for (int i = 0; i < m_detail->itemCount; ++i) {
        const Rect& slot = m_slots[static_cast<size_t>(i)];
        if (!Contains(slot, x, y)) continue;
        ShowItemTip(m_detail->items[static_cast<size_t>(i)].id, slot.right + 15, slot.top - 2);
        return;
    }
}

// The position is in this widget's coordinates and is mapped to the screen for the tip. Without an
// owner the item is empty and only the two labels carry text.
void CMailWnd::ShowItemTip(int itemId, int x, int y) {
    if (!m_tip) return;
    const PropInfo prop = m_owner != nullptr ? m_owner->GetPropInfo(itemId) : PropInfo{};
    const int h1 = WrappedHeight(prop.use);
    const int h2 = WrappedHeight(prop.dsp);
    const QFont* small = GetFont("宋体,12,0");
    const auto item = [](std::string text, const QFont* font, COLORREF colour, unsigned format,
                         Rect rect) {
        TipTextItem t;
        t.text = std::move(text);
        t.font = font;
        t.colour = colour;
        t.format = format;
        t.rect = rect;
        return t;
    };
    // The height of the first text pushes the second one down. With 30 bytes of use text h1 is 24,
    // so the description starts at 59; if that takes one line it ends at 71, and the tip becomes
    // 200 wide and 81 high.
    const std::vector<TipTextItem> items = {
        item(prop.name, GetFont("宋体,14,1"), m_skin.tipName, kLine, {10, 10, 190, 23}),
        item("使用： ", small, m_skin.tipUse, kLine, {10, 30, 46, 42}),
        item(prop.use, small, m_skin.tipUse, DT_WORDBREAK, {45, 30, 189, 30 + h1}),
        item("描叙： ", small, m_skin.tipDescription, kLine, {10, 35 + h1, 46, 47 + h1}),
        item(prop.dsp, small, m_skin.tipDescription, DT_WORDBREAK,
             {45, 35 + h1, 189, 35 + h1 + h2}),
    };
    int right = 0, bottom = 0;
    for (const TipTextItem& t : items) {
        right = std::max(right, t.rect.right);
        bottom = std::max(bottom, t.rect.bottom);
    }
    // The same tip serves every item, so the previous texts have to go before new ones are added.
    m_tip->ClearItems();
    m_tip->AddTextItems(items);
    m_tip->setGeometry(QRect(mapToGlobal(QPoint(x, y)), QSize(right + 10, bottom + 10)));
    m_tip->show();
    m_tip->update();
}

void CMailWnd::HideTip() {
    if (m_tip && m_tip->isVisible()) m_tip->hide();
}

// ---- painting

void CMailWnd::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    const QFont* titleFont = GetFont("宋体,13,0");
    const QFont* dateFont = GetFont("宋体,12,0");
    for (size_t i = PageBegin(); i < PageEnd(); ++i) {
        const MailEntry& e = m_store.Mails()[i];
        const MailInfo& h = e.header;
        const Rect& row = e.rowRect;
        const bool read = h.read != 0;
        // The open mail's frame wins over the hover frame when the mouse is on the open row.
        const int frame = m_openId == h.id ? 2 : m_hoverId == h.id ? 1 : 0;
        DrawFrame(painter, m_images.row.get(), 3, 1, frame, 0, row.ToQRect());
        const int iconLeft = e.checkRect.right + 4;
        const int iconTop = row.top + (row.Height() - m_iconSize.height()) / 2;
        const QRect icon(QPoint(iconLeft, iconTop), m_iconSize);
        DrawFrame(painter, m_images.icon.get(), 2, 1, read ? 1 : 0, 0, icon);
        // The strip has the four unchecked states in its upper row and the checked ones below:
        // state 5 gives column 1, row 1, checked and under the mouse.
        DrawFrame(painter, m_images.check.get(), 4, 2, e.checkState % 4, e.checkState / 4,
                  e.checkRect.ToQRect());
        const COLORREF colour = read ? m_skin.readName : m_skin.unreadName;
        const int textLeft = iconLeft + m_iconSize.width() + 5;
        DrawTextPlain(painter, titleFont, {textLeft, row.top + 7, row.right - 5, row.top + 22},
                      TextFlagsFromDt(DT_LEFT | kLine), QString::fromStdString(h.title), colour);
        const QRect mark(QPoint(textLeft, row.bottom - 20), m_markSize);
        DrawFrame(painter, m_images.mark.get(), 2, 1, read ? 1 : 0, 0, mark);
        DrawTextPlain(
            painter, dateFont,
            {textLeft + m_markSize.width() + 4, row.bottom - 18, row.right - 5, row.bottom - 5},
            TextFlagsFromDt(DT_LEFT | kLine), QString::fromStdString(MailDate(h.time)), colour);
    }
    const auto drawText = [&](const TipTextItem& t) {
        if (t.text.empty()) return;
        DrawTextPlain(painter, t.font, t.rect, TextFlagsFromDt(t.format),
                      QString::fromStdString(t.text), t.colour);
    };
    drawText(m_texts[kPageText]);
    if (m_detail) {
        // The counter is drawn only while a mail is open, the page number above in either case.
        for (int i : {kTitleText, kSenderText, kTimeText, kCounterText}) drawText(m_texts[i]);
        for (int i = 0; i < m_detail->itemCount; ++i) {
            const Rect& slot = m_slots[static_cast<size_t>(i)];
            DrawFrame(painter, m_images.slot.get(), 2, 1, i == m_hoverSlot ? 1 : 0, 0,
                      slot.ToQRect());
            const MailItem& item = m_detail->items[static_cast<size_t>(i)];
            const QImage* picture = GetPropImage(item.id);
            // Without a picture the size is -1 by -1, so the rectangle collapses at the slot's
            // middle and the count is still written there.
            const QSize size = picture ? picture->size() : QSize();
            const QRect pic(QPoint(slot.left + (slot.Width() - size.width()) / 2,
                                   slot.top + (slot.Height() - size.height()) / 2),
                            size);
            if (picture) painter.drawImage(pic.topLeft(), *picture);
            // Left plus width, because QRect::right() is one less. A picture 40 wide in a slot
            // from 220 to 280 spans 230 to 270, and its count is set right-aligned between 220 and
            // 275.
            const int picRight = pic.left() + pic.width();
            const int picBottom = pic.top() + pic.height();
            DrawTextPlain(
                painter, dateFont, {picRight - 50, picBottom - 4, picRight + 5, picBottom + 8},
                TextFlagsFromDt(DT_RIGHT | kLine), QString::number(item.count), m_skin.attachment);
        }
    }
    // Drawn last, so the buttons and the select-all box lie above the background and the rows.
    if (m_btnGroup) m_btnGroup->Draw(painter);
    if (m_checkGroup) m_checkGroup->Draw(painter);
}
