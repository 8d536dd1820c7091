// The account tests' input as a person gives it, through the window system: a button or a check
// of a skinned window clicked in the middle of its rectangle with the pointer brought there
// first, a head picked in an avatar grid, the login window's typed login, and the answer to a
// message box of the main window's pool.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <string>

#include "account/LoginDlg.h"
#include "lobby/MsgboxPool.h"
#include "skin/HeadWnd.h"
#include "skin/IBtnGroup.h"
#include "skin/ICheckGroup.h"
#include "skin/Msgbox.h"
#include "skin/tests/ButtonInput.h"
#include "testing/WindowSystem.h"

namespace AccountTest {

inline void ClickAt(QWidget* wnd, QPoint at) {
    Testing::MoveTo(wnd, at);
    Testing::Click(wnd, at);
}

using SkinTest::ClickButton;

inline void ClickCheck(QWidget* wnd, ICheckGroup* checks, int id) {
    ClickAt(wnd, checks->GetItemRect(id).ToQRect().center());
}

// A click on a head of a shown grid, at the first point of its cell.
inline void ChooseHead(CHeadWnd* grid, int index) {
    ASSERT_NE(grid, nullptr);
    for (int y = 2; y < grid->height(); y += 4) {
        for (int x = 2; x < grid->width() - CHeadWnd::kBarWidth; x += 4) {
            if (grid->HitTest(x, y) != index) continue;
            ClickAt(grid, {x, y});
            return;
        }
    }
    FAIL() << "no cell for head " << index;
}

// The player types his account and password into the shown login window, ticks its remember
// check when asked to and it is not ticked (after the account, whose settings file sets it), and
// clicks its login button.
inline void TypeAndLogIn(CLoginDlg& login, const QString& account, const QString& password,
                         bool remember = false) {
    Testing::ReplaceText(login.AccountEdit(), account);
    Testing::ReplaceText(login.PasswordEdit(), password);
    ASSERT_EQ(login.AccountEdit()->text(), account);
    ICheckGroup* checks = login.CheckGroup();
    if (remember && !checks->IsChecked(CLoginDlg::kRememberCheck)) {
        ClickCheck(&login, checks, CLoginDlg::kRememberCheck);
        ASSERT_TRUE(checks->IsChecked(CLoginDlg::kRememberCheck));
    }
    ClickButton(&login, login.Buttons(), CLoginDlg::kLoginBtn);
}

// The player answers the shown box of the pool that says text with one of its buttons.
inline void AnswerBox(const CMsgboxPool& pool, const std::string& text, int button = CMsgbox::kOk) {
    CMsgbox* shown = nullptr;
    for (int i = 0; i < pool.Count(); ++i) {
        CMsgbox* box = pool.Box(i);
        if (box->isVisible() && box->Text() == text) shown = box;
    }
    ASSERT_NE(shown, nullptr) << "no box shows " << text;
    ClickButton(shown, shown->Buttons(), button);
    // Hidden, or shown again with the next question its answer brought.
    EXPECT_FALSE(shown->isVisible() && shown->Text() == text) << text;
}

}  // namespace AccountTest
