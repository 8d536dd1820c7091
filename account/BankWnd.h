// CBankWnd: the bank among the main window's centre pages. It shows four of the player's values
// (total, bank and carried gold, and the second value), a strip of buttons that selects one of
// its five pages (deposit, take-out, transfer, safe-password change and set), a back button, a
// link to the forgotten-safe-password web page and one to the lobby's recharge page. The main
// window creates it once, shows it through CLobbyDlg::ShowPage, feeds it the player's values and
// tells it whether the player has a safe password. The pages check the player's input and send
// their requests through this window (SetLobbyCalls). User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "account/BankChecks.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Color.h"

class CBankPage;
class CChgBankPsdWnd;
class IBankOwner;
class CSetBankPsdWnd;
class CStorageWnd;
class CTakeOutWnd;
class CTransferWnd;

// The main window's requests and room state as the bank uses them, set by its creator. An empty
// request sends nothing; an empty isInRoom is false (no room page: never in a room).
struct BankLobbyCalls {
    std::function<void(int kind, int amount, const std::string& digest)> requestBankInOut;
    std::function<void(int userNumber, int amount, const std::string& digest)> requestBankTransfer;
    std::function<void(int kind, const std::string& oldDigest, const std::string& newDigest)>
        requestModifyPassword;
    std::function<bool()> isInRoom;
};

class CBankWnd : public CSkinWindow<QWidget> {
  public:
    // Button ids.
    enum : int {
        kBackBtn = 10000,
        kStorageBtn = 10001,
        kTakeOutBtn = 10004,
        kTransferBtn = 10007,
        kChangePsdBtn = 10010,
        kSetPsdBtn = 10011,  // in 10010's place while the player has no safe password
        kFindPsdBtn = 10014,
        kRechargeBtn = 10015,
    };
    // The pages, in the order they are made and walked.
    enum Page : int {
        kStoragePage,
        kTakeOutPage,
        kTransferPage,
        kChangePage,
        kSetPage,
        kPageCount
    };
    // The value texts.
    enum Value : int { kTotalText, kBankText, kCarriedText, kIngotText, kValueCount };
    static constexpr int kControlId = 1050;
    static constexpr QPoint kPagePlace{127, 145};

    explicit CBankWnd(QWidget* parent = nullptr);
    ~CBankWnd() override;

    // The main window; set by the creator before BuildControls.
    void SetOwner(IBankOwner* owner);
    void SetLobbyCalls(BankLobbyCalls calls) { m_calls = std::move(calls); }

    // Once, with "<skin root>bank\": background (the window takes its size), buttons, the five
    // pages (the deposit page shown), the text colour and the empty value texts.
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: the text colour, background, button images and every page again.
    void ReloadSkin(const std::string& skinFolder) override;

    // The value texts, in the order the main window sets them on every player-values message.
    // The total is carried plus bank gold, which may pass the int32 range.
    void SetTotalGold(int64_t gold);
    void SetBankGold(int gold);
    void SetCarriedGold(int gold);
    void SetIngotText(int value);
    // Shows the change button and page (true) or the set button and page (false) in the same
    // place; a page swapped in keeps the other's button state.
    void SetSafePasswordState(bool hasSafePassword);

    // The buttons; the main window also calls it to choose a page (10001, 10004, 10011). A page
    // chosen while the window is hidden is the page its next showing shows.
    void OnBtnClick(int id) override;
    // A page's request, sent through the main window's calls.
    void Send(const BankRequest& request);

    // The page shown, or kPageCount when none is.
    Page ShownPage() const;
    CBankPage* PageWnd(Page page) const { return m_pages[static_cast<size_t>(page)]; }
    CStorageWnd* StorageWnd() const;
    CTakeOutWnd* TakeOutWnd() const;
    CTransferWnd* TransferWnd() const;
    CChgBankPsdWnd* ChgBankPsdWnd() const;
    CSetBankPsdWnd* SetBankPsdWnd() const;
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    const TipTextItem& ValueText(Value which) const { return m_values[which]; }
    COLORREF TextColour() const { return m_textColour; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void CreateButtons();
    void CreatePages();
    void SelectPage(Page page);
    void SetValue(Value which, long long value);
    void ReadTextColour();
    void OpenFindPasswordLink();
    void ShowRoomPage();
    void ShowRechargePage();
    bool IsInRoom() const;

    IBankOwner* m_owner = nullptr;
    BankLobbyCalls m_calls;
    COLORREF m_textColour = 0;
    std::array<TipTextItem, kValueCount> m_values;
    std::array<CBankPage*, kPageCount> m_pages{};  // children of the window
    // A page was chosen while the window was hidden: the next showing keeps it.
    bool m_keepChosenPage = false;
};
