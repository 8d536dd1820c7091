// CTipDlg: the rich hover tip, a translucent rounded panel of positioned text and image items,
// any of which may carry a link. Its user clears and refills it, sets its link kind, places and
// shows it; the tip hides itself 500 ms after the pointer has left it, when it loses the focus,
// or when a link is clicked. A link either goes to the owner as a message or is opened in the
// browser (see TipLink.h). User-interface thread only.
#pragma once

#include <QCursor>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Color.h"

class QFont;

class CTipDlg : public CSkinWindow<QDialog> {
  public:
    static constexpr int kHideDelayMs = 500;
    // Opens a link in the browser; the default refuses anything but http and https.
    using LinkOpener = std::function<void(const std::string& link)>;

    // owner receives the link messages, sent while the click is handled (may be null; it may
    // refill or hide the tip then, but not destroy it); parent is the window using the tip.
    explicit CTipDlg(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CTipDlg() override = default;

    // Set by the user: how a link acts (1 at first), the panel's colours, the font of a text
    // item with a link and the one it has while hovered (from the font cache).
    void SetLinkKind(int kind) { m_linkKind = kind; }
    int LinkKind() const { return m_linkKind; }
    void SetColours(COLORREF background, COLORREF border);
    void SetFonts(const QFont* normalFont, const QFont* linkFont);
    void SetLinkOpener(LinkOpener opener) { m_opener = std::move(opener); }
    void SetHideDelay(int ms) { m_hideTimer.setInterval(ms); }

    // Empties both item lists; the next item is number 0 again.
    void ClearItems();
    // Appends items in order, numbering text and image items from one counter.
    void AddTextItems(const std::vector<TipTextItem>& items);
    void AddImageItems(const std::vector<TipImageItem>& items);

    const std::map<int, TipTextItem>& TextItems() const { return m_textItems; }
    const std::map<int, TipImageItem>& ImageItems() const { return m_imageItems; }
    // The number of the item under the pointer; -1 when none.
    int HoverItem() const { return m_hoverItem; }
    bool IsHideTimerRunning() const { return m_hideTimer.isActive(); }
    // Hides the tip after ms unless the pointer comes back onto it first.
    void StartHideTimer(int ms) { m_hideTimer.start(ms); }

    // A tip has no skin folder: its user sets colours and fonts.
    void BuildControls(const std::string& /*folder*/) override {}
    void ReloadSkin(const std::string& /*folder*/) override {}
    void OnBtnClick(int /*id*/) override {}  // no buttons

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnPaintContent(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    enum class Pointer { Unset, Arrow, Hand };

    void ClearHover();
    void OpenLink(std::string link);
    void SetPointer(Pointer pointer);
    // The first text item, else the first image item, under the point; -1 when none.
    int HitItem(int x, int y, bool* isImage) const;

    Platform::IMsgReceiver* m_owner;
    LinkOpener m_opener;
    Pointer m_pointer = Pointer::Unset;
    std::map<int, TipTextItem> m_textItems;
    std::map<int, TipImageItem> m_imageItems;
    int m_linkKind = 1;
    COLORREF m_background = 0;
    COLORREF m_border = 0;
    const QFont* m_normalFont = nullptr;
    const QFont* m_linkFont = nullptr;
    int m_nextItemNumber = 0;
    int m_hoverItem = -1;
    QTimer m_hideTimer;
};
