// The player's steps that many main-window tests take, through the window system: logging in
// at the login window, walking the room page to a room, sitting down at a chair. Each clicks
// where the window shows the thing on the screen; the windows must be shown.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "account/LoginDlg.h"
#include "account/tests/WindowInput.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MsgboxPool.h"
#include "room/ClassShowWnd.h"
#include "room/RoomField.h"
#include "room/RoomWnd.h"
#include "room/RoomWnd2D.h"
#include "room/RoomWndEx.h"
#include "skin/IBtnGroup.h"
#include "skin/Msgbox.h"
#include "skin/tests/ButtonInput.h"
#include "testing/WindowSystem.h"

namespace LobbyTest {

using SkinTest::ButtonCentre;
using SkinTest::ClickButton;

// The middle of a button that a window places from its skin's strip of four frames at (x, y):
// for the windows that give no access to their buttons.
inline QPoint StripButtonCentre(const std::string& strip, int x, int y) {
    const QImage image(QString::fromStdString(strip));
    EXPECT_FALSE(image.isNull()) << strip;
    return QPoint(x + image.width() / 8, y + image.height() / 2);
}

// The account and password typed into the login window's fields and its login button clicked.
inline void LogIn(CLoginDlg& login, const QString& account, const QString& password) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    AccountTest::TypeAndLogIn(login, account, password);
}

// Turns a box page with its page buttons until page shows.
template <class Page>
void TurnTo(Page* boxes, int page) {
    for (int turns = 0; boxes->Page() != page && turns < 100; ++turns) {
        ClickButton(boxes, boxes->Buttons(),
                    boxes->Page() < page ? Page::kNextPage : Page::kPreviousPage);
    }
    ASSERT_EQ(boxes->Page(), page);
}

// The room page's room list of the class that holds the room of that key, shown by a click on
// the class's box (from the class page, or from another class's list through its back button).
inline void ShowRoomListOf(CLobbyDlg& dlg, int key) {
    CRoomWnd* page = dlg.RoomWnd();
    ASSERT_NE(page, nullptr);
    const auto holds = [&](int classId) {
        const std::vector<int32_t> rooms = dlg.GetRoomList(classId);
        return std::find(rooms.begin(), rooms.end(), key) != rooms.end();
    };
    if (page->CurrentPage() == CRoomWnd::kRoomListPage && holds(page->RoomListPage()->ClassId())) {
        return;
    }
    if (page->CurrentPage() == CRoomWnd::kRoomListPage) {
        ClickButton(page->RoomListPage(), page->RoomListPage()->Buttons(), CRoomWndEx::kBack);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->CurrentPage() == CRoomWnd::kClassPage; }));
    CClassShowWnd* classes = page->ClassPage();
    const std::vector<ClassBox>& boxes = classes->Boxes();
    const auto cls = std::find_if(boxes.begin(), boxes.end(),
                                  [&](const ClassBox& box) { return holds(box.classId); });
    ASSERT_NE(cls, boxes.end()) << "no class on the class page holds room " << key;
    ASSERT_NO_FATAL_FAILURE(
        TurnTo(classes, static_cast<int>(cls - boxes.begin()) / CClassShowWnd::kPerPage));
    const QPoint at = cls->rect.ToQRect().center();
    Testing::MoveTo(classes, at);
    Testing::Click(classes, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->CurrentPage() == CRoomWnd::kRoomListPage; }));
}

// Enters the room of that key (the room id, or a match's item id) by a click on its box in its
// class's room list.
inline void EnterRoom(CLobbyDlg& dlg, int key) {
    ASSERT_NO_FATAL_FAILURE(ShowRoomListOf(dlg, key));
    CRoomWndEx* list = dlg.RoomWnd()->RoomListPage();
    const std::vector<RoomBox>& boxes = list->Boxes();
    const auto room = std::find_if(boxes.begin(), boxes.end(),
                                   [&](const RoomBox& box) { return box.Key() == key; });
    ASSERT_NE(room, boxes.end()) << "room " << key << " is not listed";
    ASSERT_NO_FATAL_FAILURE(
        TurnTo(list, static_cast<int>(room - boxes.begin()) / CRoomWndEx::kPerPage));
    const QPoint at = room->rect.ToQRect().center();
    Testing::MoveTo(list, at);
    Testing::Click(list, at);
}

// The middle of a chair of the table field, in the field's coordinates on the screen.
inline QPoint ChairCentre(const CRoomWnd2D& field, int table, int seat) {
    const RoomSeat* chair = field.Field().Seat(table, seat);
    EXPECT_NE(chair, nullptr) << table << "/" << seat;
    if (chair == nullptr) return QPoint();
    return chair->chairRect.ToQRect().center() - QPoint(0, field.ScrollPosition());
}

// A click on a chair of the table field: sits down, watches or asks for the table's password,
// as the chair's state has it.
inline void ClickChair(CRoomWnd2D& field, int table, int seat) {
    const QPoint at = ChairCentre(field, table, seat);
    Testing::MoveTo(&field, at);
    Testing::Click(&field, at);
}

// The main window's shown box that asks text; null after a bounded wait.
inline CMsgbox* ShownBox(CLobbyDlg& dlg, const std::string& text) {
    CMsgbox* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (int i = 0; i < dlg.MsgBoxes().Count(); ++i) {
                CMsgbox* box = dlg.MsgBoxes().Box(i);
                if (box->isVisible() && box->Text() == text) found = box;
            }
            return found != nullptr;
        },
        15000);
    return found;
}

// Waits a bound for the screen to show, around a point of window, what window paints there
// itself (grab() paints it afresh, whatever lies on top): whether the window lies on top there.
inline bool ShowsItself(QWidget* window, QPoint at) {
    const QRect area(at - QPoint(6, 6), QSize(12, 12));
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_ARGB32).copy(area);
    const bool shown =
        QTest::qWaitFor([&] { return Testing::ScreenImage(window).copy(area) == own; }, 3000);
    Testing::SaveScreenIfFailed(window);
    return shown;
}

// The player answers the shown box that asks text with one of its buttons.
inline void AnswerBox(CLobbyDlg& dlg, const std::string& text, int button = CMsgbox::kOk) {
    CMsgbox* box = ShownBox(dlg, text);
    ASSERT_NE(box, nullptr) << "no box shows " << text;
    ClickButton(box, box->Buttons(), button);
    EXPECT_FALSE(box->isVisible()) << text;
}

}  // namespace LobbyTest
