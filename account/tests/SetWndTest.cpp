// The settings page in the main window, offscreen, against the settings file on disk: loading a
// new account, the folder defaults, the volume tried with the slider, OK and Cancel, the folder
// refusals, and the broadcast that reaches a game window's settings dialog.
#include <gtest/gtest.h>

#include <QSlider>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "account/SetDlg.h"
#include "account/SetWnd.h"
#include "account/tests/SettingsFixture.h"
#include "data/IniWriter.h"
#include "protocol/GameBodies.h"
#include "protocol/MsgIds.h"
#include "room/RoomSetDlg.h"
#include "room/RoomWnd.h"
#include "room/TableWnd.h"
#include "skin/MyEditBrowse.h"
#include "skin/MySlider.h"
#include "testing/WindowSystem.h"
#include "util/SoundPlayer.h"

namespace {

namespace fs = std::filesystem;
using SettingsTest::SettingsFixture;

// Drives the settings page with simulated clicks and keys, then compares four places that must
// agree: the page's controls, the sound player, the stored file, and the dialogs of the room and
// game windows. Tests load the account with LoadUserSet or the page with LoadSettings, change a
// control or the file itself, and press OK or Cancel. Writing the file directly makes it differ
// from what the windows hold, so a later match proves a reload took place. Stored reads from disk,
// not from the page. A second fixture, further down, adds live links to two game rooms and checks
// the bytes sent to them.
class SetWndTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        ASSERT_NE(dlg.SoundPlayer(), nullptr);  // the dummy audio driver opened
        dlg.show();
        dlg.ShowPage(page);
    }
    void TearDown() override {
        // Puts the volume back to full before the base fixture takes the window down. The null
        // check matters because gtest runs TearDown even when the assertion in SetUp has failed.
        if (dlg.SoundPlayer() != nullptr) dlg.SoundPlayer()->SetVolume(100);
        SettingsFixture::TearDown();
    }
    std::string Exe(const std::string& name) const { return home.File(name); }
    static std::string Text(const CMyEditBrowse* box) { return box->text().toStdString(); }
    static void TypeInto(CMyEditBrowse* box, const std::string& text) {
        Testing::ReplaceText(box, QString::fromStdString(text));
    }
    // Keys to the slider, which a click on its thumb gives the focus.
    static void SliderKeys(CMySlider* slider, std::initializer_list<Qt::Key> keys) {
        // Qt reports keyboard focus only inside the active window, so without this call hasFocus
        // below would be false even after the click.
        QApplication::setActiveWindow(slider->window());
        Testing::Click(slider, slider->ThumbRect().center());
        // A fatal assertion leaves only this helper, not the test that called it. The keys are
        // then not sent, and the caller's own check of the slider value fails next.
        ASSERT_TRUE(slider->hasFocus());
        for (const Qt::Key key : keys) Testing::Key(slider, key);
    }
};

// Checks the first load of an account, then a second load after its folders were deleted. The two
// fall back differently for screenshots: a new account gets "cut", but a stored folder that has
// vanished is replaced by "screen".
TEST_F(SetWndTest, ANewAccountGetsTheDefaultsAndItsFoldersMade) {
    dlg.LoadUserSet();
    ICheckGroup* checks = page->CheckGroup();
    EXPECT_TRUE(checks->IsChecked(CSetWnd::kMusicCheck));
    EXPECT_TRUE(checks->IsChecked(CSetWnd::kSoundCheck));
    EXPECT_TRUE(checks->IsChecked(CSetWnd::kBubbleCheck));
    EXPECT_TRUE(checks->IsChecked(CSetWnd::kAutosaveCheck));
    EXPECT_FALSE(checks->IsChecked(CSetWnd::kWatchCheck));
    EXPECT_EQ(page->Slider()->value(), 50);
    // The main window took the sound settings from the page.
    EXPECT_EQ(dlg.SoundPlayer()->Volume(), 50);
    EXPECT_TRUE(dlg.SoundPlayer()->MusicOn());
    EXPECT_TRUE(dlg.SoundPlayer()->EffectsOn());
    EXPECT_TRUE(dlg.IsBubbleOn());
    // The folders: shown, made and written back.
    EXPECT_EQ(Text(page->SavePathBox()), Exe("save"));
    EXPECT_EQ(Text(page->CutPathBox()), Exe("cut"));
    EXPECT_TRUE(fs::is_directory(Exe("save")));
    EXPECT_TRUE(fs::is_directory(Exe("cut")));
    // Stored reads the file, so this shows that the load itself writes the default folders, with
    // no press of OK.
    EXPECT_EQ(Stored("savepath"), Exe("save"));
    EXPECT_EQ(Stored("cutpath"), Exe("cut"));
    // Loading sets no change flag: OK now writes nothing.
    // The page draws its background, with the slider's channel over it.
    const QImage picture = Testing::ScreenImage(page);
    EXPECT_EQ(picture.size(),
              QImage(QString::fromStdString(home.File("resource/set/bkg.png"))).size());
    EXPECT_EQ(page->Slider()->geometry(), QRect(248, 118, 200, 20));
    Testing::SaveScreenIfFailed(page);
    // Runs from 0 to kSettingCount - 1, so the check follows the enum when a setting is added
    // before the count.
    for (int s = 0; s < CSetWnd::kSettingCount; ++s) {
        EXPECT_FALSE(page->IsChanged(static_cast<CSetWnd::Setting>(s))) << s;
    }

    // Deleted stored folders: the save folder its one default, the screenshot folder "screen".
    fs::remove_all(Exe("save"));
    fs::remove_all(Exe("cut"));
    // The file still names both deleted folders here. The load has to notice that they are gone,
    // choose the fallbacks, create them and store the new screenshot path.
    page->LoadSettings();
    EXPECT_EQ(Text(page->SavePathBox()), Exe("save"));
    EXPECT_EQ(Text(page->CutPathBox()), Exe("screen"));
    EXPECT_EQ(Stored("cutpath"), Exe("screen"));
    EXPECT_TRUE(fs::is_directory(Exe("save")));
    EXPECT_TRUE(fs::is_directory(Exe("screen")));
    // The old screenshot folder must not be made again on the way to the fallback.
    EXPECT_FALSE(fs::exists(Exe("cut")));
}

TEST_F(SetWndTest, TheSliderSetsTheVolumeAtOnceAndCancelPutsTheStoredOneBack) {
    dlg.LoadUserSet();
    CMySlider* slider = page->Slider();
    // Home goes to 0 and each PageUp adds 10, which gives the 20 expected below.
    SliderKeys(slider, {Qt::Key_Home, Qt::Key_PageUp, Qt::Key_PageUp});
    ASSERT_EQ(slider->value(), 20);
    EXPECT_EQ(dlg.SoundPlayer()->Volume(), 20);
    // The mixer keeps the volume on a scale of its own: the player's 20 reads back as 25, so the
    // two numbers can't be compared directly.
    EXPECT_EQ(Utility::CSoundPlayer::MixerMusicVolume(), 25);
    EXPECT_TRUE(page->IsChanged(CSetWnd::kVolume));
    EXPECT_EQ(Stored("volume"), "50");  // nothing written before OK

    ClickButton(page, page->Buttons(), CSetWnd::kCancelBtn);
    // The volume was already audible before Cancel, so closing the page is not enough: slider and
    // player must both return to the stored 50, and the change flag must drop.
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(dlg.SoundPlayer()->Volume(), 50);
    EXPECT_FALSE(page->IsChanged(CSetWnd::kVolume));
    // The page went back to the room page.
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(dlg.CentrePage(CLobbyDlg::kRoomPage)->isVisible());

    // Moved again and saved: written.
    dlg.ShowPage(page);
    SliderKeys(slider, {Qt::Key_End});
    ClickButton(page, page->Buttons(), CSetWnd::kOkBtn);
    EXPECT_EQ(Stored("volume"), "100");
    EXPECT_EQ(dlg.SoundPlayer()->Volume(), 100);

    // A stored volume outside 0..100 is not applied at the login's load.
    for (const char* stored : {"150", "-20"}) {
        // 37 is a marker that no fallback would produce. Limiting 150 to 100 or -20 to 0, or
        // taking the default 50, would each show up as a different number.
        dlg.SoundPlayer()->SetVolume(37);
        ASSERT_TRUE(WriteIniEntries(UserFile(), {{"set", "volume", stored}}));
        dlg.LoadUserSet();
        EXPECT_EQ(dlg.SoundPlayer()->Volume(), 37) << stored;
    }
    // The counterpart to the loop: a value within the range is applied, so the unchanged 37 above
    // was not caused by a load that ignores the volume.
    ASSERT_TRUE(WriteIniEntries(UserFile(), {{"set", "volume", "64"}}));
    dlg.LoadUserSet();
    EXPECT_EQ(dlg.SoundPlayer()->Volume(), 64);
}

TEST_F(SetWndTest, OkWithoutChangesWritesNothingButStillBroadcasts) {
    dlg.LoadUserSet();
    CGameDlg* game = OpenGame(7);
    CSetDlg* gameSet = game->SettingsDlg();
    ASSERT_NE(gameSet, nullptr);
    // The box has to start checked, or finding it unchecked at the end would prove nothing about
    // the broadcast.
    ASSERT_TRUE(gameSet->CheckGroup()->IsChecked(CSetDlg::kMusicCheck));
    // The file changes behind both windows' backs.
    ASSERT_TRUE(WriteIniEntries(UserFile(), {{"set", "music", "0"}, {"set", "bubble", "0"}}));
    const std::string before = home.Read("UserSet/tester.ini");
    // Taken after the test's own write. The time catches a rewrite with identical bytes, which
    // comparing the contents would miss.
    const auto written = fs::last_write_time(UserFile());

    ClickButton(page, page->Buttons(), CSetWnd::kOkBtn);
    EXPECT_EQ(home.Read("UserSet/tester.ini"), before);
    EXPECT_EQ(fs::last_write_time(UserFile()), written);
    EXPECT_TRUE(boxes.boxes.empty());
    // The broadcast loaded the file into the page and the game window's dialog.
    EXPECT_FALSE(page->IsMusicChecked());
    EXPECT_FALSE(dlg.IsBubbleOn());
    EXPECT_FALSE(gameSet->CheckGroup()->IsChecked(CSetDlg::kMusicCheck));
    EXPECT_FALSE(gameSet->CheckGroup()->IsChecked(CSetDlg::kBubbleCheck));
}

TEST_F(SetWndTest, TheLoginLoadAndTheBroadcastReachTheRoomSettingsDialog) {
    ASSERT_NE(dlg.RoomWnd()->TablePage(), nullptr);
    CRoomSetDlg* roomSet = dlg.RoomWnd()->TablePage()->SetDlg();
    ASSERT_NE(roomSet, nullptr);
    dlg.LoadUserSet();
    // Starts unchecked, so the checked state after the next load can only come from the file.
    ASSERT_FALSE(roomSet->CheckGroup()->IsChecked(CRoomSetDlg::kSameIp));
    ASSERT_TRUE(WriteIniEntries(UserFile(), {{"roomset", "sameip", "1"}}));
    dlg.LoadUserSet();
    EXPECT_TRUE(roomSet->CheckGroup()->IsChecked(CRoomSetDlg::kSameIp));
    ASSERT_TRUE(WriteIniEntries(UserFile(), {{"roomset", "sameip", "0"}}));
    // Nothing was changed on the page, so the 0 just written to the file reaches the room dialog
    // only through the broadcast that OK makes.
    ClickButton(page, page->Buttons(), CSetWnd::kOkBtn);
    EXPECT_FALSE(roomSet->CheckGroup()->IsChecked(CRoomSetDlg::kSameIp));
}

// Each case types one folder and also toggles the watch option, then presses OK. A refused folder
// must not hold back the other change, and both the file and the box must show the earlier folder
// again.
TEST_F(SetWndTest, AFolderThatIsNotAnAbsoluteExistingFolderIsRefusedAndTheRestSaved) {
    dlg.LoadUserSet();
    fs::create_directories(Exe("elsewhere"));
    home.Write("afile.txt", "x");
    const struct {
        const char* what;
        bool save;  // the save folder's box, else the screenshot folder's
        std::string typed;
        bool refused;
    } cases[] = {
        {"missing save folder", true, Exe("nothere"), true},
        {"a file as save folder", true, Exe("afile.txt"), true},
        {"a relative save folder", true, "elsewhere", true},
        {"missing screenshot folder", false, Exe("nothere"), true},
        {"a file as screenshot folder", false, Exe("afile.txt"), true},
        {"an existing folder", true, Exe("elsewhere"), false},
        {"an existing screenshot folder", false, Exe("elsewhere"), false},
    };
    // The relative case depends on this directory: "elsewhere" then resolves to a real folder, so
    // its refusal is due to the path being relative and not to a missing folder. The current
    // directory belongs to the whole process, hence the restore after the loop.
    const fs::path cwd = fs::current_path();
    fs::current_path(home.Path());  // "elsewhere" exists below the current directory
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder keeps adding to its list, so it is emptied for the count of one box below
        // to refer to this case alone.
        boxes.boxes.clear();
        // Undoes what the previous case saved. Watch must be back at 0, because the click further
        // down toggles it and the test expects 1.
        ASSERT_TRUE(WriteIniEntries(UserFile(), {{"set", "savepath", Exe("save")},
                                                 {"set", "cutpath", Exe("cut")},
                                                 {"set", "watch", "0"}}));
        // Both folders must exist before the load, or it would replace the stored path, as the
        // first test shows with "cut" becoming "screen", and the comparison with stored would
        // fail.
        fs::create_directories(Exe("save"));
        fs::create_directories(Exe("cut"));
        page->LoadSettings();
        CMyEditBrowse* box = c.save ? page->SavePathBox() : page->CutPathBox();
        const std::string stored = c.save ? Exe("save") : Exe("cut");
        const char* key = c.save ? "savepath" : "cutpath";
        dlg.ShowPage(page);
        TypeInto(box, c.typed);
        ClickCheck(page, page->CheckGroup(), CSetWnd::kWatchCheck);
        ClickButton(page, page->Buttons(), CSetWnd::kOkBtn);
        EXPECT_EQ(Stored("watch"), "1");  // the other change is written in any case
        if (c.refused) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
            // The text depends only on which folder was refused. A missing path, a plain file and
            // a relative path all give the same message.
            EXPECT_EQ(boxes.boxes[0].text,
                      c.save ? "存盘文件夹不存在，设置失败！" : "截图文件夹不存在，设置失败！");
            EXPECT_EQ(Stored(key), stored);
            EXPECT_EQ(Text(box), stored);
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(Stored(key), c.typed);
            EXPECT_EQ(Text(box), c.typed);
        }
    }
    fs::current_path(cwd);
}

TEST_F(SetWndTest, ABrowsedFolderCountsAsAChangeAndLoadingDoesNot) {
    dlg.LoadUserSet();
    fs::create_directories(Exe("picked"));
    // Stands in for the system's folder dialog. It answers only to mode 2 and returns an empty
    // string otherwise, so the test also fixes the mode the box asks with.
    page->CutPathBox()->SetBrowseDialog([this](int mode, const QString&) {
        return mode == 2 ? QString::fromStdString(Exe("picked")) : QString();
    });
    // Loading fills the boxes from code, and that must not count as an edit. Only the click on the
    // browse button below may raise the flag, and only for the screenshot folder.
    page->LoadSettings();
    EXPECT_FALSE(page->IsChanged(CSetWnd::kCutFolder));
    ClickAt(page->CutPathBox(), page->CutPathBox()->ButtonRect().center());
    EXPECT_TRUE(page->IsChanged(CSetWnd::kCutFolder));
    EXPECT_FALSE(page->IsChanged(CSetWnd::kSaveFolder));
    ClickButton(page, page->Buttons(), CSetWnd::kOkBtn);
    EXPECT_EQ(Stored("cutpath"), Exe("picked"));
    EXPECT_EQ(Stored("savepath"), Exe("save"));
}

TEST_F(SetWndTest, ASkinSwitchReloadsTheColoursAndPictures) {
    // The new skin begins as a full copy, so pictures such as the buttons are still found. Only
    // the colours and the slider's channel are then replaced.
    fs::copy(home.File("resource"), home.File("skin2"), fs::copy_options::recursive);
    home.Write("skin2/set/config.ini", "[config]\r\neditbkgcolor=1,2,3\r\nedittextcolor=4,5,6\r\n");
    QImage red(30, 20, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(home.File("skin2/set/channel.png"))));
    const QSize size = page->size();
    page->ReloadSkin(home.File("skin2/set/"));
    EXPECT_EQ(page->size(), size);  // no resize
    EXPECT_EQ(page->EditBackgroundColour(), RGB(1, 2, 3));
    EXPECT_EQ(page->EditTextColour(), RGB(4, 5, 6));
    EXPECT_EQ(page->SavePathBox()->palette().color(QPalette::Base), QColor(1, 2, 3));
    EXPECT_EQ(page->CutPathBox()->palette().color(QPalette::Text), QColor(4, 5, 6));
    // The slider draws the new channel stretched over itself.
    const QImage slider = Testing::ScreenImage(page->Slider());
    EXPECT_EQ(slider.pixelColor(2, 2), QColor(255, 0, 0));
    Testing::SaveScreenIfFailed(page->Slider());
    EXPECT_FALSE(page->Buttons()->GetButtonRect(CSetWnd::kOkBtn).ToQRect().isEmpty());
}

}  // namespace

namespace {

using SettingsTest::LinkedSettingsFixture;

// Builds the message body the game servers should receive. The other preferences are zeroed and
// the ids are those the fixture gave the player, so comparing with it checks the whole body and
// not just value1.
class SetWndLinkedTest : public LinkedSettingsFixture {
  protected:
    static NetTest::Bytes RoomSetBody(int32_t value1) {
        RoomSetInfo prefs{};
        prefs.value1 = value1;
        return NetTest::Encode(WriteRoomSetReq, RoomSetReq{kAreaId, kUser, prefs});
    }
};

// Follows the watch option, carried in value1, through five steps: a load, a change on the page, a
// change in a game window, an OK without changes, and entering a room. The message counts are
// cumulative for each room: 0, 1, 2, 2, and then 3 for the room entered.
TEST_F(SetWndLinkedTest, AChangedWatchOptionGoesToEveryGameServerOnce) {
    // The login's load takes the stored option without sending it.
    dlg.LoadUserSet();
    ASSERT_TRUE(WriteIniEntries(UserFile(), {{"set", "watch", "1"}}));
    dlg.LoadUserSet();
    EXPECT_EQ(dlg.RoomSet().value1, 1);
    // Received first sends another request and waits for it to arrive, so an empty result means
    // nothing was sent, not that a message is still on its way.
    for (const Testing::CTcpPeer& room : rooms) EXPECT_TRUE(Received(room, MSGGSROOMSET).empty());

    // Off on the page: both rooms hear of it.
    dlg.show();
    dlg.ShowPage(page);
    ClickCheck(page, page->CheckGroup(), CSetWnd::kWatchCheck);
    ClickButton(page, page->Buttons(), CSetWnd::kOkBtn);
    EXPECT_EQ(Stored("watch"), "0");
    for (const Testing::CTcpPeer& room : rooms) {
        ASSERT_TRUE(WaitFor(room, MSGGSROOMSET));
        const auto sent = Received(room, MSGGSROOMSET);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, RoomSetBody(0));
    }
    // On again from a game window's dialog; its OK with nothing changed sends nothing more.
    CGameDlg* game = OpenGame(kRooms[0]);
    game->show();
    ClickButton(game, game->Buttons(), CGameDlg::kSetButton);
    CSetDlg* set = game->SettingsDlg();
    ClickCheck(set, set->CheckGroup(), CSetDlg::kWatchCheck);
    ClickButton(set, set->Buttons(), CSetDlg::kOkBtn);
    // The game window's OK also updates the main window's page, so the two dialogs don't drift
    // apart.
    EXPECT_TRUE(page->IsChecked(CSetWnd::kWatchCheck));
    for (const Testing::CTcpPeer& room : rooms) {
        // Waits for two messages because the one from the page's change is still counted; back()
        // then picks the newer one.
        ASSERT_TRUE(WaitFor(room, MSGGSROOMSET, 2));
        EXPECT_EQ(Received(room, MSGGSROOMSET).back().body, RoomSetBody(1));
    }
    ClickButton(game, game->Buttons(), CGameDlg::kSetButton);
    ClickButton(set, set->Buttons(), CSetDlg::kOkBtn);
    for (const Testing::CTcpPeer& room : rooms) EXPECT_EQ(Received(room, MSGGSROOMSET).size(), 2u);
    // Entering a room sends the preferences as they stand.
    dlg.EnterRoom(kRooms[1]);
    // Only the entered room gets a third message. It carries 1, the value last set in the game
    // window, though no option changed in between.
    ASSERT_TRUE(WaitFor(rooms[1], MSGGSROOMSET, 3));
    EXPECT_EQ(Received(rooms[1], MSGGSROOMSET).back().body, RoomSetBody(1));
}

}  // namespace
