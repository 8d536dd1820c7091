// What the shop and bag tests share: the main window started offscreen in a program directory
// with the default skin, a goods catalogue (shop.lua), an item catalogue (prop\config.lua) and
// flat item pictures of known colours; a recorder of message boxes; mouse clicks on the
// windows' buttons and points.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QtTest/QTest>
#include <string>

#include "lobby/tests/LobbyFixture.h"
#include "skin/IBtnGroup.h"
#include "skin/tests/ButtonInput.h"
#include "skin/tests/WidgetInput.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/ResourceCache.h"

namespace ServiceTest {

// The colour of item id's picture.
inline QColor ItemColour(int id) { return QColor((id * 37) % 256, (id * 91) % 256, 200); }

class ServiceDlgTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyTest::LobbyDlgTest::SetUp();
        FreePropImages();
    }
    void TearDown() override {
        if (started) dlg.OnDestroy();
        FreePropImages();
        LobbyTest::LobbyDlgTest::TearDown();
    }
    // Catalogues written before the start; pictures of 40 x 40 for the items listed.
    void WriteCatalogues(const std::string& shopLua, const std::string& propLua,
                         std::initializer_list<int> pictures) {
        home.Write("shop.lua", Utf8ToAnsi(shopLua));
        home.Write("prop/config.lua", Utf8ToAnsi(propLua));
        for (int id : pictures) {
            LobbyTest::WriteFlat(home.File("prop/" + std::to_string(id) + ".png"), 40, 40,
                                 ItemColour(id));
        }
    }
    void Start() {
        ASSERT_TRUE(dlg.OnInitDialog());
        started = true;
        dlg.SetMsgBoxTarget(&boxes);
    }

    // The pointer comes to the point and clicks there, through the window system.
    static void Click(QWidget* wnd, QPoint at) {
        Testing::MoveTo(wnd, at);
        Testing::Click(wnd, at);
    }
    static void ClickButton(QWidget* wnd, IBtnGroup* buttons, int id) {
        SkinTest::ClickButton(wnd, buttons, id);
    }
    // A click on the main window's tool button id, as the player opens a window from it.
    void ClickLobbyButton(int id) { ClickButton(&dlg, dlg.ButtonGroup(), id); }
    // Text typed at the end of the field, after a click that gives it the focus.
    static void Type(QLineEdit* edit, const QString& text) {
        QApplication::setActiveWindow(edit->window());
        Testing::Click(edit);
        Testing::Key(edit, Qt::Key_End);
        Testing::Type(edit, text);
    }

    LobbyTest::TestLobbyDlg dlg;
    LobbyTest::MsgBoxRecorder boxes;
    bool started = false;
};

}  // namespace ServiceTest
