// What the login-window tests share: a skin of flat, known colours, the owner that records what
// the login window sends it, the main window that puts its notices into a recorder, and the
// login window with its drag opened up.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QtTest/QTest>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountStore.h"
#include "account/LoginDlg.h"
#include "account/UserNameDlg.h"
#include "account/tests/AccountFixture.h"
#include "account/tests/RecordingOwners.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "platform/WindowMessage.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"

namespace AccountTest {

// The colours of the test skin's login folder.
struct LoginColours {
    QColor background{30, 60, 90};
    std::vector<QColor> close{{200, 0, 0}, {201, 0, 0}, {202, 0, 0}, {203, 0, 0}};
    std::vector<QColor> dropButton{{0, 200, 0}, {0, 201, 0}, {0, 202, 0}, {0, 203, 0}};
    std::vector<QColor> regist{{0, 0, 200}, {0, 0, 201}, {0, 0, 202}, {0, 0, 203}};
    std::vector<QColor> login{{200, 200, 0}, {201, 201, 0}, {202, 202, 0}, {203, 203, 0}};
    std::vector<QColor> loggingIn{{0, 200, 200}, {0, 201, 201}, {0, 202, 202}, {0, 203, 203}};
    std::vector<QColor> check{{10, 10, 10},  {11, 11, 11},  {12, 12, 12},  {13, 13, 13},
                              {240, 10, 10}, {241, 10, 10}, {242, 10, 10}, {243, 10, 10}};
    std::vector<QColor> deleteButton{{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}};
    const char* textColour = "12,34,56";
    const char* editText = "1,2,3";
    const char* editBackground = "250,240,230";
    const char* listBackground = "255,255,255";
    const char* listHover = "200,220,240";
    const char* listBorder = "90,90,90";
    const char* listText = "0,0,0";
};

inline void WriteStripFile(const std::string& path, int w, int h, int columns, int rows,
                           const std::vector<QColor>& colours) {
    QImage image(w * columns, h * rows, QImage::Format_ARGB32);
    QPainter painter(&image);
    for (int i = 0; i < columns * rows; ++i) {
        painter.fillRect((i % columns) * w, (i / columns) * h, w, h,
                         colours[static_cast<size_t>(i) % colours.size()]);
    }
    painter.end();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    image.save(QString::fromStdString(path), "PNG");
}

// <home><root>/login/ and <home><root>/common/btn_cls.png in flat colours; withDelete false
// leaves out btn_delete.png.
inline void WriteLoginSkin(const LobbyTest::ProgramDir& home, const std::string& root,
                           const LoginColours& c = {}, bool withDelete = true) {
    const std::string login = home.File(root) + "/login/";
    WriteStripFile(login + "bkg.png", 480, 310, 1, 1, {c.background});
    WriteStripFile(home.File(root) + "/common/btn_cls.png", 20, 20, 4, 1, c.close);
    WriteStripFile(login + "btn_cmbx.png", 18, 16, 4, 1, c.dropButton);
    WriteStripFile(login + "btn_regist.png", 100, 30, 4, 1, c.regist);
    WriteStripFile(login + "btn_login.png", 100, 30, 4, 1, c.login);
    WriteStripFile(login + "btn_logining.png", 100, 30, 4, 1, c.loggingIn);
    WriteStripFile(login + "check.png", 15, 15, 4, 2, c.check);
    if (withDelete) WriteStripFile(login + "btn_delete.png", 12, 12, 4, 1, c.deleteButton);
    home.Write(root + "/login/config.ini",
               std::string("[config]\r\ntextcolor=") + c.textColour +
                   "\r\nedittextcolor=" + c.editText + "\r\neditbkgcolor=" + c.editBackground +
                   "\r\n[usernamedlg]\r\nbkgcolor=" + c.listBackground +
                   "\r\nonbkgclr=" + c.listHover + "\r\nborderclr=" + c.listBorder +
                   "\r\ntextclr=" + c.listText + "\r\n");
}

inline QColor Colour(const char* rgb) {
    int r = 0, g = 0, b = 0;
    std::sscanf(rgb, "%d,%d,%d", &r, &g, &b);
    return QColor(r, g, b);
}

// The owner of a login window or a drop list: records every message with a copy of what it
// points to.
class OwnerRecorder : public QWidget, public Platform::IMsgReceiver {
  public:
    struct Msg {
        UINT id;
        WPARAM wParam;
        LoginCmdInfo login;   // WM_LOBBY_LOGIN 1002
        std::string account;  // WM_ACCOUNTLIST_NOTIFY
    };
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        Msg msg{id, wParam, {}, {}};
        if (id == WM_LOBBY_LOGIN && wParam == 1002 && lParam != 0) {
            msg.login = *reinterpret_cast<const LoginCmdInfo*>(lParam);
        }
        if (id == WM_ACCOUNTLIST_NOTIFY && lParam != 0) {
            msg.account = reinterpret_cast<const char*>(lParam);
        }
        msgs.push_back(msg);
        if (onMessage) onMessage(msg);
        return 0;
    }
    std::vector<Msg> Logins() const {
        std::vector<Msg> logins;
        for (const Msg& m : msgs) {
            if (m.id == WM_LOBBY_LOGIN && m.wParam == 1002) logins.push_back(m);
        }
        return logins;
    }
    std::vector<Msg> msgs;
    std::function<void(const Msg&)> onMessage;
};

class TestLoginDlg : public CLoginDlg {
  public:
    void StartDrag() override { ++drags; }
    int drags = 0;
};

// A login window over a program directory of its own, with a recording owner in the main
// window's place for the notices (null when withoutLobby) and a clock of its own for the
// drop list.
class LoginDlgFixture : public AccountHome {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.CopyDefaultSkin());
        lobby.boxTarget = &boxes;
    }
    void TearDown() override { dlg.reset(); }

    // Remembers the accounts, newest first, as earlier logins would have left them.
    void Remember(const std::vector<RememberedAccount>& accounts) {
        CAccountStore store(SetLock());
        store.Load();
        for (auto it = accounts.rbegin(); it != accounts.rend(); ++it) {
            ASSERT_TRUE(store.Save(it->account, it->passwordDigest));
        }
    }
    // The login window built from <root>/login/ and shown.
    TestLoginDlg& Open(const std::string& root = "resource") {
        dlg = std::make_unique<TestLoginDlg>();
        dlg->SetOwner(&owner);
        dlg->SetAccountOwner(withoutLobby ? nullptr : &lobby);
        dlg->SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        dlg->BuildControls(home.File(root) + "/login\\");
        dlg->UserNameDlg()->SetClock([this] { return now; });
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return *dlg;
    }
    void Click(QWidget* widget, QPoint at) { AccountTest::ClickAt(widget, at); }
    void ClickButton(int id) { AccountTest::ClickButton(dlg.get(), dlg->Buttons(), id); }
    // Text typed at the end of a field the player clicks first.
    static void TypeInto(QLineEdit* field, const QString& text) {
        QApplication::setActiveWindow(field->window());
        Testing::Click(field);
        Testing::Key(field, Qt::Key_End);
        Testing::Type(field, text);
    }
    // A key to the window with no field focused: the window's own.
    void KeyToWindow(Qt::Key key) {
        if (QWidget* focused = dlg->focusWidget()) focused->clearFocus();
        Testing::Key(dlg.get(), key);
    }
    std::string AccountText() const { return dlg->AccountEdit()->text().toStdString(); }
    std::string PasswordText() const { return dlg->PasswordEdit()->text().toStdString(); }
    std::string SelectedText() const { return dlg->AccountEdit()->selectedText().toStdString(); }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const LobbyTest::RecordedBox& box : boxes.boxes) texts.push_back(box.text);
        return texts;
    }

    LobbyTest::MsgBoxRecorder boxes;
    AccountTest::RecordingOwner lobby;  // the skin name "resource"
    bool withoutLobby = false;
    OwnerRecorder owner;
    std::unique_ptr<TestLoginDlg> dlg;
    std::vector<std::string> opened;
    int64_t now = 1700000000000;  // a realistic local time in milliseconds
};

}  // namespace AccountTest
