/*
 * Runs the sound player against a real SDL mixer with short generated tones. Music is given as
 * numbered groups of files: the player starts a random track of a group and, when that track ends,
 * follows it with another pick. The end of a track is noticed on the audio thread but handled in
 * the Qt event loop, so the tests must run that loop to see a follow-on. The mixer is shared by
 * the whole process, which is why the tests also cover two players at once.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "util/SoundPlayer.h"
#include "util/tests/OggFile.h"
#include "util/tests/SoundFiles.h"

namespace {

class SoundPlayerTest : public ::testing::Test {
  protected:
    // One mixer serves the whole suite. Each test's players are locals, so they are gone before
    // the suite closes it.
    static void SetUpTestSuite() { ASSERT_EQ(SoundTest::OpenMixer(), ""); }
    static void TearDownTestSuite() { SoundTest::CloseMixer(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Tracks of 0.12 s end soon enough to wait for their follow-on; the 4 s ones below are
        // still playing while a test makes its checks.
        for (const char* name : {"a", "b", "c"}) {
            ASSERT_TRUE(SoundTest::WriteWav(File(std::string(name) + ".wav"), 0.12, 440));
        }
        ASSERT_TRUE(SoundTest::WriteWav(File("long.wav"), 4.0, 330));
        ASSERT_TRUE(SoundTest::WriteOgg(File("b.ogg"), 0.12, 520));
        ASSERT_TRUE(SoundTest::WriteOgg(File("long.ogg"), 4.0, 260));
        // This file exists and starts like a WAV but cannot be decoded. missing.wav, used by
        // several tests, is not created at all, so both ways of failing are covered.
        QFile bad(QString::fromStdString(File("bad.wav")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("RIFF but not a sound at all");
    }

    std::string File(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    // Runs the event loop until pred holds (at most 5 s).
    static bool WaitFor(const std::function<bool()>& pred) { return QTest::qWaitFor(pred, 5000); }

    QTemporaryDir dir;
    // The seed is fixed so that a test can foresee the picks with a second generator of the same
    // seed.
    Utility::CRandom random{12345};
};

TEST_F(SoundPlayerTest, EffectsPlayOnlyWhenOn) {
    Utility::CSoundPlayer player(random);
    player.PlaySoundOnce(File("a.wav"));
    EXPECT_EQ(player.LiveEffects(), 0);
    // With channel -1 Mix_Playing counts the channels in use, so 0 means that no effect sounds.
    EXPECT_EQ(Mix_Playing(-1), 0);
    player.SetEffectsOn(true);
    player.PlaySoundOnce(File("bad.wav"));
    player.PlaySoundOnce(File("missing.wav"));
    EXPECT_EQ(player.LiveEffects(), 0);
    player.PlaySoundOnce(File("a.wav"));
    EXPECT_EQ(player.LiveEffects(), 1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_TRUE(WaitFor([&] { return player.LiveEffects() == 0; }));  // freed once it ended
    EXPECT_EQ(player.CurrentTrack(), "");                             // effects are not music
}

TEST_F(SoundPlayerTest, GroupOfThreePlaysOneAndFollowsWithARandomOne) {
    Utility::CSoundPlayer player(random);
    // Same seed as the fixture's generator, so both give the same series. The comparison holds
    // only while the player draws exactly once, with Choose(3), for each track it starts; an
    // additional draw would shift the picks that follow.
    Utility::CRandom expected(12345);
    const std::vector<std::string> files = {File("a.wav"), File("b.ogg"), File("c.wav")};
    player.EnableMusic(true);
    player.PlayMusicGroup(7, files);
    EXPECT_EQ(player.GroupSize(7), 3);
    EXPECT_EQ(player.CurrentTrack(), files[static_cast<size_t>(expected.Choose(3))]);
    EXPECT_EQ(player.TracksStarted(), 1);
    for (int n = 2; n <= 4; ++n) {
        // Each wait ends when the current track has run out and its follow-on has started. The
        // follow-on may be the same file again, so starts are counted and names are not compared.
        ASSERT_TRUE(WaitFor([&] { return player.TracksStarted() == n; })) << n;
        EXPECT_EQ(player.CurrentTrack(), files[static_cast<size_t>(expected.Choose(3))]);
    }
    player.StopMusicGroup(7);
    EXPECT_EQ(player.CurrentTrack(), "");
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SoundPlayerTest, OffPausesAndOnResumesWhereItPaused) {
    for (const char* name : {"long.wav", "long.ogg"}) {
        SCOPED_TRACE(name);
        Utility::CSoundPlayer player(random);
        player.EnableMusic(true);
        player.PlayMusicGroup(1, {File(name)});
        // Past 0.2 s a restart from the beginning would show as a smaller position than the paused
        // one.
        ASSERT_TRUE(WaitFor([&] { return player.MusicPosition() > 0.2; }));
        player.EnableMusic(false);
        EXPECT_TRUE(player.IsMusicPaused());
        const double paused = player.MusicPosition();
        QTest::qWait(300);
        EXPECT_DOUBLE_EQ(player.MusicPosition(), paused);
        player.EnableMusic(true);
        EXPECT_FALSE(player.IsMusicPaused());
        EXPECT_EQ(player.TracksStarted(), 1);  // resumed, not restarted
        const double resumed = player.MusicPosition();
        EXPECT_GE(resumed, paused);
        // The margin allows for sound played between the two calls. It is shorter than the 300 ms
        // wait above, so a position that had kept running through the pause would fail here.
        EXPECT_LT(resumed, paused + 0.25);
        EXPECT_TRUE(WaitFor([&] { return player.MusicPosition() > resumed + 0.1; }));
    }
}

TEST_F(SoundPlayerTest, GroupStoredSilentlyWhileOffStartsWhenSwitchedOn) {
    Utility::CSoundPlayer player(random);
    Utility::CRandom expected(12345);
    const std::vector<std::string> files = {File("long.wav"), File("a.wav"), File("b.wav")};
    player.PlayMusicGroup(3, files);
    expected.Choose(3);  // the pick made while music was off
    EXPECT_EQ(player.CurrentTrack(), "");
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    player.EnableMusic(true);
    // Switching on makes a new pick, the second draw of the series, and does not go back to the
    // one made while music was off.
    EXPECT_EQ(player.CurrentTrack(), files[static_cast<size_t>(expected.Choose(3))]);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(SoundPlayerTest, BadFilesAreSkippedAndUnknownGroupsIgnored) {
    Utility::CSoundPlayer player(random);
    player.EnableMusic(true);
    player.PlayMusicGroup(2, {File("bad.wav")});
    // GroupSize counts the tracks that could be loaded, so a group with no usable file has size 0.
    EXPECT_EQ(player.GroupSize(2), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    player.PlayMusicGroup(5, {File("bad.wav"), File("missing.wav"), File("long.wav")});
    // Two of the three files fail to load, and the one that remains is played.
    EXPECT_EQ(player.GroupSize(5), 1);
    EXPECT_EQ(player.CurrentTrack(), File("long.wav"));
    player.StopMusicGroup(99);
    EXPECT_EQ(player.CurrentTrack(), File("long.wav"));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(SoundPlayerTest, ReplacingAGroupStopsItsOldTracks) {
    Utility::CSoundPlayer player(random);
    player.EnableMusic(true);
    player.PlayMusicGroup(4, {File("long.wav")});
    ASSERT_EQ(player.CurrentTrack(), File("long.wav"));
    // Starts are counted from the first group on: long.wav is 1, a.wav is 2, and a.wav once more
    // after its end is 3. If the halt of long.wav were taken for an end, an additional start would
    // come in between.
    player.PlayMusicGroup(4, {File("a.wav")});
    EXPECT_EQ(player.GroupSize(4), 1);
    EXPECT_EQ(player.CurrentTrack(), File("a.wav"));
    // The old track's halt reports no end: only the new track's end leads to a follow-on.
    ASSERT_TRUE(WaitFor([&] { return player.TracksStarted() == 3; }));
    EXPECT_EQ(player.CurrentTrack(), File("a.wav"));

    // Music off: the replaced group's paused track goes too, and nothing resumes.
    player.PlayMusicGroup(4, {File("long.wav")});
    player.EnableMusic(false);
    player.PlayMusicGroup(4, {File("b.wav")});
    EXPECT_EQ(player.CurrentTrack(), "");
    // SDL_mixer counts paused music as playing, so 0 shows that the old track was halted and not
    // just left paused. b.wav is stored but does not start while music is off.
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SoundPlayerTest, EndArrivingAfterTheGroupStoppedPlaysNothing) {
    Utility::CSoundPlayer player(random);
    player.EnableMusic(true);
    player.PlayMusicGroup(6, {File("a.wav"), File("b.wav")});
    // Let the track end on the audio thread without running the event loop, so that its end
    // is still queued when the group stops.
    for (int i = 0; i < 5000 && Mix_PlayingMusic(); ++i) {
        // Sleeping lets the audio thread go on but delivers no Qt events. The loop gives up after
        // 5000 rounds, and the check below then fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Mix_PlayingMusic(), 0);
    player.StopMusicGroup(6);
    // A call queued behind the end: when it has run, the end has been handled.
    bool handled = false;
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }, 5000));
    // Still the first start: the late end found its group stopped and led to no follow-on,
    // although the group had two tracks.
    EXPECT_EQ(player.TracksStarted(), 1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(player.CurrentTrack(), "");
}

TEST_F(SoundPlayerTest, AGroupWhoseTracksAllFailHandsTheMusicBack) {
    Utility::CSoundPlayer player(random);
    player.EnableMusic(true);
    player.PlayMusicGroup(20, {File("long.wav")});
    // Group 21 comes later and takes the music over, while group 20 stays stored behind it.
    player.PlayMusicGroup(21, {File("a.wav")});
    ASSERT_EQ(player.CurrentTrack(), File("a.wav"));
    // The game window's new tracks all fail: as if it had stopped its group.
    player.PlayMusicGroup(21, {File("bad.wav"), File("missing.wav")});
    EXPECT_EQ(player.GroupSize(21), 0);
    EXPECT_EQ(player.CurrentTrack(), File("long.wav"));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // A stopped group that never had one is no group at all: it holds nothing back later.
    player.PlayMusicGroup(22, {File("bad.wav")});
    player.StopMusicGroup(20);
    // Had the failed group 22 been stored, it would be next in line here; with 20 stopped there is
    // nothing left to play.
    EXPECT_EQ(player.CurrentTrack(), "");
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SoundPlayerTest, ASecondPlayerLeavesTheMusicToTheFirst) {
    Utility::CSoundPlayer first(random);
    // The first player made while no other owns the music becomes its owner.
    EXPECT_TRUE(first.OwnsMusic());
    first.EnableMusic(true);
    first.PlayMusicGroup(30, {File("a.wav")});
    ASSERT_EQ(first.TracksStarted(), 1);
    {
        Utility::CRandom other(7);
        Utility::CSoundPlayer second(other);
        EXPECT_FALSE(second.OwnsMusic());
        second.EnableMusic(true);
        // Without ownership the group starts nothing, even though music is switched on for this
        // player, and the first player's track goes on.
        second.PlayMusicGroup(31, {File("long.wav")});
        EXPECT_EQ(second.CurrentTrack(), "");
        EXPECT_EQ(first.CurrentTrack(), File("a.wav"));
        // The end of the first player's track still reaches the first player.
        ASSERT_TRUE(WaitFor([&] { return first.TracksStarted() == 2; }));
        // Effects play in both.
        second.SetEffectsOn(true);
        second.PlaySoundOnce(File("b.wav"));
        EXPECT_EQ(second.LiveEffects(), 1);
    }
    // The second's end took nothing from the first.
    ASSERT_TRUE(WaitFor([&] { return first.TracksStarted() == 3; }));
    first.StopMusicGroup(30);
    // While the first lives no later player takes the music (each test's player owns it anew).
    Utility::CSoundPlayer later(random);
    // Ownership goes with the life of the player and not with its playing: the first has stopped
    // its group and still keeps the music.
    EXPECT_FALSE(later.OwnsMusic());
}

TEST_F(SoundPlayerTest, LaterGroupTakesTheMusicAndGivesItBack) {
    Utility::CSoundPlayer player(random);
    player.EnableMusic(true);
    player.PlayMusicGroup(10, {File("long.wav")});
    player.PlayMusicGroup(11, {File("a.wav")});
    EXPECT_EQ(player.CurrentTrack(), File("a.wav"));
    // Stopping the group in front brings back the one behind it, with no new PlayMusicGroup call
    // for group 10.
    player.StopMusicGroup(11);
    EXPECT_EQ(player.CurrentTrack(), File("long.wav"));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

}  // namespace

// Percent is held to 0 to 100 and scaled to the mixer's 0 to 128, dropping the fraction: 20 * 128
// / 100 = 25.6 gives 25. In the same way 40 gives 51 and 80 gives 102. This test is outside the
// fixture, so it opens and closes the mixer itself.
TEST(SoundPlayerVolume, PercentMapsOntoTheMixerScaleClampedAndMusicOnlyForItsOwner) {
    ASSERT_EQ(SoundTest::OpenMixer(), "");
    {
        // The inner block ends the players' lives before CloseMixer, and the generator, declared
        // first, is destroyed after them.
        Utility::CRandom random(3);
        Utility::CSoundPlayer owner(random);
        ASSERT_TRUE(owner.OwnsMusic());
        const struct {
            int percent, stored, mixer;
        } cases[] = {{0, 0, 0},       {20, 20, 25}, {50, 50, 64},
                     {100, 100, 128}, {-5, 0, 0},   {250, 100, 128}};
        for (const auto& c : cases) {
            owner.SetVolume(c.percent);
            EXPECT_EQ(owner.Volume(), c.stored) << c.percent;
            EXPECT_EQ(Utility::CSoundPlayer::MixerMusicVolume(), c.mixer) << c.percent;
            EXPECT_EQ(Utility::CSoundPlayer::MixerEffectsVolume(), c.mixer) << c.percent;
        }
        owner.SetVolume(40);
        Utility::CSoundPlayer other(random);
        other.SetVolume(80);
        // The effects follow any player; the music stays its owner's.
        EXPECT_EQ(Utility::CSoundPlayer::MixerEffectsVolume(), 102);
        EXPECT_EQ(Utility::CSoundPlayer::MixerMusicVolume(), 51);
        owner.SetVolume(100);
    }
    SoundTest::CloseMixer();
}
