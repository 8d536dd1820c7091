// The game window's settings dialog, built by game windows of the test game beside the main
// window offscreen: its shape, OK writing all four keys and spreading them, music switched off
// from one game window, Cancel, the drag band and the keys.
#include <gtest/gtest.h>

#include <string>

#include "account/SetDlg.h"
#include "account/SetWnd.h"
#include "account/tests/SettingsFixture.h"
#include "data/IniWriter.h"
#include "testing/WindowSystem.h"
#include "util/SoundPlayer.h"
#include "util/tests/SoundFiles.h"

namespace {

using SettingsTest::SettingsFixture;
using SettingsTest::TestGameSkin;

// Counts the drags the dialog starts instead of starting them.
class ProbeSetDlg : public CSetDlg {
  public:
    void StartDrag() override { ++drags; }
    int drags = 0;
};

class SetDlgTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        dlg.show();
        dlg.LoadUserSet();  // the defaults: music, sound and bubble on, watch off
    }
    void TearDown() override {
        if (Utility::CSoundPlayer* player = dlg.SoundPlayer()) {
            player->StopMusicGroup(kRoom);
            player->EnableMusic(false);
        }
        SettingsFixture::TearDown();
    }
    // A game window shown with its settings dialog opened by its title button.
    CSetDlg* OpenSettings(CGameDlg* game) {
        game->show();
        ClickButton(game, game->Buttons(), CGameDlg::kSetButton);
        return game->SettingsDlg();
    }
    static bool Ticked(CSetDlg* set, int id) { return set->CheckGroup()->IsChecked(id); }

    static constexpr int kRoom = 7;
};

TEST_F(SetDlgTest, GameWindowMakesItOnePixelLargerThanItsPictureAndTranslucent) {
    CGameDlg* game = OpenGame(kRoom);
    CSetDlg* set = game->SettingsDlg();
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->isVisible());
    EXPECT_EQ(set->parentWidget(), game);
    EXPECT_EQ(set->size(), ImageSize("setdlg.png") + QSize(1, 1));
    EXPECT_NEAR(set->windowOpacity(), 225.0 / 255.0, 0.005);
    // The title button centres it over the game window; hiding the game window hides it.
    OpenSettings(game);
    EXPECT_TRUE(set->isVisible());
    EXPECT_LE((set->geometry().center() - game->geometry().center()).manhattanLength(), 1);
    // It was loaded from the file when it was built.
    EXPECT_TRUE(Ticked(set, CSetDlg::kMusicCheck));
    EXPECT_FALSE(Ticked(set, CSetDlg::kWatchCheck));
    game->hide();
    EXPECT_FALSE(set->isVisible());
}

TEST_F(SetDlgTest, OkWritesAllFourKeysEveryTimeAndBroadcasts) {
    // Only the volume is stored: OK writes the four keys even though no tick changed.
    const std::string stored = "[set]\r\nvolume=30\r\nsavepath=" + home.File("save") +
                               "\r\ncutpath=" + home.File("cut") + "\r\n";
    home.Write("UserSet/tester.ini", stored);
    page->LoadSettings();
    ASSERT_EQ(home.Read("UserSet/tester.ini"), stored);
    CSetDlg* set = OpenSettings(OpenGame(kRoom));
    ASSERT_FALSE(Ticked(set, CSetDlg::kMusicCheck));
    ClickButton(set, set->Buttons(), CSetDlg::kOkBtn);
    EXPECT_FALSE(set->isVisible());
    EXPECT_EQ(home.Read("UserSet/tester.ini"),
              stored + "music=0\r\nsound=0\r\nwatch=0\r\nbubble=0\r\n\r\n");
    // A second OK writes them again: a key changed behind its back is written over.
    ASSERT_TRUE(WriteIniEntries(UserFile(), {{"set", "bubble", "1"}}));
    OpenSettings(games.back().get());
    ClickButton(set, set->Buttons(), CSetDlg::kOkBtn);
    EXPECT_EQ(Stored("bubble"), "0");
    EXPECT_FALSE(page->IsChecked(CSetWnd::kBubbleCheck));
}

TEST_F(SetDlgTest, MusicOffInOneGameWindowPausesItAndUnticksItEverywhere) {
    Utility::CSoundPlayer* player = dlg.SoundPlayer();
    ASSERT_NE(player, nullptr);
    const std::string track = home.File("track.wav");
    ASSERT_TRUE(SoundTest::WriteWav(track, 4.0, 440));
    ASSERT_TRUE(player->MusicOn());
    player->PlayMusicGroup(kRoom, {track});
    ASSERT_EQ(player->CurrentTrack(), track);
    ASSERT_FALSE(player->IsMusicPaused());

    CSetDlg* first = OpenSettings(OpenGame(kRoom));
    CSetDlg* second = OpenGame(kRoom + 1)->SettingsDlg();
    ASSERT_TRUE(Ticked(second, CSetDlg::kMusicCheck));
    const QRect box = first->CheckGroup()->GetItemRect(CSetDlg::kMusicCheck).ToQRect();
    const QImage ticked = Testing::ScreenImage(first).copy(box);
    ClickCheck(first, first->CheckGroup(), CSetDlg::kMusicCheck);
    ASSERT_FALSE(Ticked(first, CSetDlg::kMusicCheck));
    // The box is drawn in its new state.
    EXPECT_NE(Testing::ScreenImage(first).copy(box), ticked);
    // Nothing happens before OK.
    EXPECT_FALSE(player->IsMusicPaused());
    ClickButton(first, first->Buttons(), CSetDlg::kOkBtn);
    EXPECT_TRUE(player->IsMusicPaused());
    EXPECT_FALSE(player->MusicOn());
    EXPECT_TRUE(player->EffectsOn());
    EXPECT_EQ(Stored("music"), "0");
    EXPECT_FALSE(page->IsMusicChecked());
    EXPECT_FALSE(Ticked(second, CSetDlg::kMusicCheck));
}

TEST_F(SetDlgTest, CancelAndCloseDropUnsavedTicks) {
    Utility::CSoundPlayer* player = dlg.SoundPlayer();
    ASSERT_NE(player, nullptr);
    CGameDlg* game = OpenGame(kRoom);
    for (int button : {CSetDlg::kCancelBtn, CSetDlg::kCloseBtn}) {
        SCOPED_TRACE(button);
        CSetDlg* set = OpenSettings(game);
        const std::string before = home.Read("UserSet/tester.ini");
        ClickCheck(set, set->CheckGroup(), CSetDlg::kMusicCheck);
        ClickCheck(set, set->CheckGroup(), CSetDlg::kWatchCheck);
        ClickButton(set, set->Buttons(), button);
        EXPECT_FALSE(set->isVisible());
        EXPECT_TRUE(Ticked(set, CSetDlg::kMusicCheck));
        EXPECT_FALSE(Ticked(set, CSetDlg::kWatchCheck));
        EXPECT_EQ(home.Read("UserSet/tester.ini"), before);
        EXPECT_TRUE(player->MusicOn());
    }
}

TEST_F(SetDlgTest, DragsOnlyFromTheTopBandAndEnterIsOkEscapeCancel) {
    ProbeSetDlg set;
    set.SetOwner(&dlg);
    set.BuildControls(TestGameSkin());
    set.show();
    const struct {
        int y;
        int drags;
    } presses[] = {{0, 1}, {45, 1}, {46, 0}, {120, 0}};
    for (const auto& p : presses) {
        set.drags = 0;
        Testing::Press(&set, QPoint(8, p.y));
        Testing::Release(&set, QPoint(8, p.y));
        EXPECT_EQ(set.drags, p.drags) << p.y;
    }
    // A press on a button in the band is the button's.
    set.drags = 0;
    ClickButton(&set, set.Buttons(), CSetDlg::kCloseBtn);
    EXPECT_EQ(set.drags, 0);

    set.show();
    ClickCheck(&set, set.CheckGroup(), CSetDlg::kWatchCheck);
    Testing::Key(&set, Qt::Key_Escape);
    EXPECT_FALSE(set.isVisible());
    EXPECT_FALSE(set.CheckGroup()->IsChecked(CSetDlg::kWatchCheck));
    EXPECT_EQ(Stored("watch"), "0");
    set.show();
    ClickCheck(&set, set.CheckGroup(), CSetDlg::kWatchCheck);
    Testing::Key(&set, Qt::Key_Return);
    EXPECT_FALSE(set.isVisible());
    EXPECT_EQ(Stored("watch"), "1");
    EXPECT_TRUE(page->IsChecked(CSetWnd::kWatchCheck));
}

}  // namespace
