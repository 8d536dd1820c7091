// CMailWnd: the mail page among the main window's centre pages. It lists the account's mails
// nine to a page, newest first, shows the open mail (title, sender, time, body and up to three
// attachment items with their tip), pages through the list, steps to the previous or next mail,
// deletes the checked or the open mail (locally) and asks the server to hand over the open
// mail's attachments. It owns the account's store (CMailStore); the main window feeds it
// through IMailBox. User-interface thread only.
#pragma once

#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/MailBox.h"
#include "service/MailStore.h"
#include "skin/DeferredImage.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Color.h"
#include "util/Rect.h"

class IServiceOwner;
class CMailBodyView;
class CTipDlg;

// The page's colours, read from its config.ini.
struct MailSkin {
    COLORREF unreadName = 0;      // [config] unreadnamecolor
    COLORREF readName = 0;        // readnamecolor
    COLORREF attachment = 0;      // attachmentcolor
    COLORREF text = 0;            // textcolor
    COLORREF infoName = 0;        // infonamecolor
    COLORREF info = 0;            // infocolor
    COLORREF tipBackground = 0;   // [tip] bkgcolor
    COLORREF tipShadow = 0;       // shadowcolor
    COLORREF tipName = 0;         // propnamecolor
    COLORREF tipUse = 0;          // usecolor
    COLORREF tipDescription = 0;  // dspcolor
    void Read(const std::string& configFile);
};

class CMailWnd : public CSkinWindow<QWidget>, public ICheckGroupCallback, public IMailBox {
  public:
    enum : int {
        kBackBtn = 1001,
        kLastPageBtn = 1002,
        kNextPageBtn = 1003,
        kLastMailBtn = 1004,
        kNextMailBtn = 1005,
        kDeleteCheckedBtn = 1006,
        kDeleteOpenBtn = 1007,
        kClaimBtn = 1008,
        kSelectAllCheck = 500,
    };
    enum TextItem : int { kPageText, kTitleText, kSenderText, kTimeText, kCounterText, kTextCount };
    static constexpr int kControlId = 1135;
    static constexpr int kBodyViewId = 1136;
    static constexpr int kRowsPerPage = 9;
    static constexpr int kTipRestMs = 200;
    static constexpr Rect kBodyRect{220, 90, 545, 380};
    static constexpr Rect kCheckAllRect{19, 493, 64, 509};

    explicit CMailWnd(QWidget* parent = nullptr);
    ~CMailWnd() override;

    // The main window, set by the creator before BuildControls; null: every call to it is skipped.
    void SetOwner(IServiceOwner* owner) { m_owner = owner; }
    // Where the unread count goes (the main window's mail badge).
    void SetBadgeSink(std::function<void(int unread)> sink) { m_badge = std::move(sink); }

    // Once, with "<skin root>mail\": colours, images and frame sizes (the page takes the size of
    // bkg.png), buttons, the select-all box, the body view with the empty page, the tip.
    void BuildControls(const std::string& skinFolder) override;
    // Colours, images, button strips and the box's image again; sizes and places stay as built.
    void ReloadSkin(const std::string& skinFolder) override;
    // The list's and the detail's strips go with the background while the page is hidden.
    void DropPictures() override;

    // IMailBox: the store below the program directory, with the page's own state.
    void LoadMailStore(const std::string& account) override;
    void AddMail(MailInfo header) override;
    void WriteMailBody(int id, const std::string& body) override;
    void WriteMailHeader(const MailInfo& header) override;
    void SaveMailIndex() override;
    void StoreMails(const std::vector<ReceivedMail>& mails) override;
    void ClearAttachments(int id) override;
    // Opens the first mail when none was opened yet, then shows the page.
    void ShowMailBox() override;

    // Deletes the mail's files and entry (the caller saves the index).
    void RemoveMail(int id);
    // An unread mail becomes read on disk and on the page, and the server is told.
    void MarkRead(int id);

    void OnBtnClick(int id) override;
    void OnCheck(int id, bool checked) override;

    // State the tests read.
    const CMailStore& Store() const { return m_store; }
    int PageIndex() const { return m_page; }
    int PageCount() const;
    std::optional<int> OpenMailId() const { return m_openId; }
    const std::optional<MailInfo>& Detail() const { return m_detail; }
    const TipTextItem& Text(TextItem item) const { return m_texts[item]; }
    Rect SlotRect(int slot) const { return m_slots[static_cast<size_t>(slot)]; }
    int HoverSlot() const { return m_hoverSlot; }
    const MailSkin& Skin() const { return m_skin; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    ICheckGroup* Checks() const { return m_checkGroup.get(); }
    CMailBodyView* BodyView() const { return m_body; }
    CTipDlg* TipWnd() const { return m_tip.get(); }
    QSize RowSize() const { return m_rowSize; }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseLeave() override;
    void OnMouseHover(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void AfterListed(int id);
    struct Images {  // decoded when the page paints, let go while it is hidden
        CDeferredImage icon, check, mark, row, slot;
    };

    void LoadImages();
    void CreateButtons();
    void RelayoutList();
    void UpdateCounter();
    void UpdatePageText();
    void OpenMail(size_t index);
    void SetDetail(const MailInfo& header);
    void CloseDetail();
    void ShowEmptyPage();
    void ShowItemTip(int itemId, int x, int y);
    void HideTip();
    void TurnPage(int page);
    void DeleteChecked();
    void DeleteOpen();
    void StepMail(int step);
    void AfterDelete();
    // The list's index range of the shown page.
    size_t PageBegin() const;
    size_t PageEnd() const;
    bool PageAllChecked() const;
    void SetPageChecks(int state);
    void RepaintRow(int id);
    std::string EmptyPagePath() const;

    IServiceOwner* m_owner = nullptr;
    std::function<void(int)> m_badge;
    CMailStore m_store;
    MailSkin m_skin;
    Images m_images;
    QSize m_rowSize, m_iconSize, m_checkSize, m_markSize, m_slotSize;
    std::array<Rect, 3> m_slots{};
    std::array<TipTextItem, kTextCount> m_texts;
    CMailBodyView* m_body = nullptr;  // a child
    std::unique_ptr<CTipDlg> m_tip;
    int m_page = 0;
    std::optional<int> m_hoverId;
    std::optional<int> m_openId;
    std::optional<MailInfo> m_detail;
    int m_hoverSlot = -1;
};
