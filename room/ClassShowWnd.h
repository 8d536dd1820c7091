// CClassShowWnd: the first page of the room page: the lobby's game classes as a grid of boxes,
// three to a row and twelve to a page, each with the class's picture and an optional badge, and
// two buttons that turn the pages. Releasing the mouse over a box asks the room page to show
// the rooms of that class:
//   WM_SHOWROOMLIST, posted to the room page: wParam the class id, lParam 0.
// The main window fills it with every class of the game list once the lobby login has
// succeeded, and again after a skin switch (ClearItems, then SetItems). User-interface thread.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/RoomInfo.h"
#include "room/BoxPage.h"

// One game class on the page.
struct ClassBox {
    int32_t classId = 0;
    std::string className;
    int32_t state = BOX_NORMAL;
    int32_t badge = 0;  // the class's type: 0 none, 1 and 2 the frames of "class_type.png"
    Rect rect;
    std::shared_ptr<const QImage> picture;  // the catalogue's picture of the class; may be null
};

class CClassShowWnd : public CBoxPage<ClassBox> {
  public:
    static constexpr int kChildId = 1082;
    static constexpr int kPerPage = 12;
    static constexpr int kColumns = 3;

    // roomPage receives the clicks (may be null); parent is its window.
    explicit CClassShowWnd(QObject* roomPage, QWidget* parent = nullptr);
    ~CClassShowWnd() override = default;

    // "bkg.png" (the page takes its size, at (0, 0)), "class_type.png", "box.png" and the two
    // page buttons.
    void BuildControls(const std::string& skinDir) override;
    // Reloads the pictures that were loaded and the buttons' pictures. The boxes keep their
    // places: the main window lays them out again.
    void ReloadSkin(const std::string& skinDir) override;
    void ClearItems();
    // Appends a box for every class, in order, and shows the page buttons when there are two
    // pages or more.
    void SetItems(std::vector<GameClassInfo> classes);
    void OnBtnClick(int id) override;

    // The place of a box of size `box` in slot 0..11 of its page.
    static Rect BoxRect(int slot, QSize box);

  protected:
    // Posts WM_SHOWROOMLIST with the box's class to the room page.
    void OnBoxReleased(const ClassBox& box) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QObject* m_roomPage;
    std::unique_ptr<QImage> m_badges;    // two frames side by side
    std::unique_ptr<QImage> m_boxImage;  // the highlight of a box under the mouse
};
