// CBuyDlg: the small pop-up in which the player buys one goods of the shop: its picture and
// name, a quantity from 1 to 999 with minus and plus buttons, the price and the amount payable
// for it, and the safe password. OK checks the safe password and hands the purchase to the main
// window (IShopOwner::RequestBuyGoods) with the password's digest; the main window tells the
// answer. The shop owns it and shows it for a goods (ShowGoods). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/Catalogues.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"
#include "util/Rect.h"

class QLineEdit;

class IShopOwner;

class CBuyDlg : public CSkinWindow<QDialog> {
  public:
    enum : int {
        kCloseBtn = 1000,
        kMinusBtn = 1001,
        kPlusBtn = 1002,
        kOkBtn = 1003,
        kCancelBtn = 1004,
    };
    static constexpr int kQuantityEditId = 1155;
    static constexpr int kPasswordEditId = 1156;
    static constexpr int kDragBand = 40;
    static constexpr Rect kPriceRect{215, 104, 315, 119};
    static constexpr Rect kPayableRect{215, 129, 315, 144};
    static constexpr Rect kPasswordRect{217, 154, 337, 167};

    explicit CBuyDlg(QWidget* parent = nullptr);
    ~CBuyDlg() override;

    // The window it is placed over each time it is shown (the shop); set before BuildControls.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The main window's requests, handed on by the shop; null: the purchase tells and sends
    // nothing.
    void SetShopOwner(IShopOwner* owner) { m_shop = owner; }
    // Once, with the shop's skin folder: buybkg.png (size + 1), buttons, colours of [buy], the
    // two edits.
    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;
    // A new purchase: quantity 1, the password emptied and hidden; shown without activation.
    void ShowGoods(const GoodsInfo& goods);
    void OnBtnClick(int id) override;

    const GoodsInfo& Goods() const { return m_goods; }
    int Quantity() const { return m_quantity; }
    // Price and payable for the quantity, in 64 bits.
    int64_t Price() const { return int64_t{m_goods.price} * m_quantity; }
    int64_t Payable() const { return int64_t{m_goods.discount} * m_quantity; }
    // The texts drawn beside "价　　格：" and "应　　付：".
    std::string PriceText() const;
    std::string PayableText() const;
    QLineEdit* QuantityEdit() const { return m_quantityEdit; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    bool IsPasswordShown() const { return m_passwordShown; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  protected:
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;
    bool RouteCloseRequest() override;

  private:
    struct Colours {
        COLORREF editText = 0, editNumBkg = 0, editPsdBkg = 0, goodsName = 0, name = 0, gold = 0,
                 ingot = 0, tipText = 0;
    };
    void ReadColours();
    void ApplyEditColours();
    void OnQuantityChanged();
    void SetQuantityText(int quantity);
    void InvalidateAmounts();
    void OnOk();

    QWidget* m_owner = nullptr;
    IShopOwner* m_shop = nullptr;
    GoodsInfo m_goods;
    int m_quantity = 1;
    Colours m_colours;
    QLineEdit* m_quantityEdit = nullptr;  // children
    QLineEdit* m_passwordEdit = nullptr;
    bool m_passwordShown = false;
};
