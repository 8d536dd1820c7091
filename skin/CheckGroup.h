// CCheckGroup: the check group of every skinned window (see ICheckGroup). Items are kept and
// walked in ascending id order; the group owns the box image. User-interface thread.
#pragma once

#include <QImage>
#include <map>
#include <memory>

#include "skin/ICheckGroup.h"

class CCheckGroup : public ICheckGroup {
  public:
    // The label band: text is drawn in a band this high, centred in the item.
    static constexpr int kLabelHeight = 13;
    // Labels of disabled items.
    static constexpr COLORREF kDisabledColour = RGB(182, 182, 182);

    CCheckGroup() = default;
    ~CCheckGroup() override = default;
    CCheckGroup(const CCheckGroup&) = delete;
    CCheckGroup& operator=(const CCheckGroup&) = delete;

    void Init(QWidget* parent, ICheckGroupCallback* callback, const std::string& imagePath,
              COLORREF labelColour, const QFont* font) override;
    void SetSkin(const std::string& imagePath, COLORREF labelColour) override;
    void AddItem(int id, const std::string& label, Rect rect, bool checked, bool visible) override;
    bool OnMouseMove(int x, int y) override;
    bool OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void Draw(QPainter& painter) override;
    void ShowItemAt(int id, bool visible, int x, int y) override;
    void MoveItem(int id, int x, int y) override;
    void ShowItem(int id, bool visible) override;
    void SetItemText(int id, const std::string& label) override;
    void SetCheck(int id, bool checked) override;
    void EnableItem(int id, bool enable) override;
    bool IsChecked(int id) override;
    bool IsItemVisible(int id) override;
    bool IsItemEnabled(int id) override;
    Rect GetItemRect(int id) override;

    // The state of an item (0-7), 0 for an unknown id.
    int GetItemState(int id);

  private:
    struct CheckItem {
        bool visible = false;
        std::string label;
        Rect rect;
        int state = CHECK_NORMAL;
    };

    CheckItem* Find(int id);
    void LoadImage(const std::string& imagePath);
    void Invalidate(const Rect& rect);
    void SetState(CheckItem& item, int state);
    void Place(CheckItem& item, int x, int y);
    // Move and button down share what happens to the items outside the point.
    void LeaveItem(CheckItem& item);

    QWidget* m_parent = nullptr;
    ICheckGroupCallback* m_callback = nullptr;
    std::unique_ptr<QImage> m_image;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::map<int, CheckItem> m_items;
    QFont m_font;
    COLORREF m_labelColour = 0;
};
