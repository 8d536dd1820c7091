// The Refreshkit program as the lobby starts it: a process of its own, under its own name or as
// the copy "Moltwing", beside the stand-in lobby.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "updater/ui/tests/UpdaterFixture.h"

namespace {

namespace fs = std::filesystem;
using UpdaterTest::BuildProgram;
using UpdaterTest::Child;
using UpdaterTest::StandinLobby;
using UpdaterTest::UpdaterHome;
using Fields = std::vector<std::string>;

// No StandinLobby is started here, so neither program finds a lobby; both must end by themselves
// with exit code 0.
TEST(RefreshkitProgram, WithoutALobbyTheUpdaterAndItsCopyEndAtOnce) {
    UpdaterHome home;
    ASSERT_TRUE(home.IsValid());
    Child updater(BuildProgram("Refreshkit"), {}, home.Environment());
    ASSERT_TRUE(updater.Started());
    EXPECT_EQ(updater.WaitExit(), 0);

    // The copy also removes its own file as it ends.
    ASSERT_TRUE(home.CopyUpdater("Moltwing"));
    Child copy(home / "Moltwing", {"-install"}, home.Environment());
    ASSERT_TRUE(copy.Started());
    EXPECT_EQ(copy.WaitExit(), 0);
    EXPECT_FALSE(fs::exists(home / "Moltwing"));
    // Only the copy deletes itself; the built program has to stay, as the other tests start it
    // again.
    EXPECT_TRUE(fs::exists(BuildProgram("Refreshkit")));
}

TEST(RefreshkitProgram, OneUpdaterRunsAtATimeWhicheverItsName) {
    UpdaterHome home;
    ASSERT_TRUE(home.IsValid());
    const struct {
        const char* first;
        const char* second;
    } orders[] = {{"Refreshkit", "Moltwing"}, {"Moltwing", "Refreshkit"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.first);
        // Copied afresh in each round, because the copy deletes its file when it ends.
        ASSERT_TRUE(home.CopyUpdater("Moltwing"));
        const auto path = [&](const std::string& name) {
            return name == "Refreshkit" ? BuildProgram(name) : home / name;
        };
        StandinLobby lobby(home);
        ASSERT_TRUE(lobby.Ready());
        Child first(path(order.first), {}, home.Environment());
        // The second program may start only after the first has connected; otherwise either could
        // win and the checks below would depend on timing. The second field is the process id,
        // which shows that it is the first that connected.
        const Fields connected = lobby.Next("connected");
        ASSERT_EQ(connected.size(), 2u);
        EXPECT_EQ(std::stoi(connected[1]), first.Pid());

        Child second(path(order.second), {}, home.Environment());
        EXPECT_EQ(second.WaitExit(), 0);
        EXPECT_TRUE(first.IsRunning());

        // In the first round the copy was the second program and is already gone; in the second
        // round it is the first and goes only after this quit.
        lobby.Send({"quit"});
        EXPECT_EQ(first.WaitExit(), 0);
        EXPECT_FALSE(fs::exists(home / "Moltwing"));  // whichever of the two it was
        lobby.Send({"exit"});
        EXPECT_EQ(lobby.WaitExit(), 0);
    }
}

TEST(RefreshkitProgram, TheDemoUpdatesAModuleFromEndToEnd) {
    UpdaterHome home;
    ASSERT_TRUE(home.IsValid());
    testdir::TempDir served;
    StandinLobby lobby(home, {"--demo", QString::fromStdString(served.path())});
    ASSERT_TRUE(lobby.Ready());
    Child updater(BuildProgram("Refreshkit"), {}, home.Environment());
    EXPECT_EQ(lobby.Next("module-result"),
              (Fields{"module-result", "Demo", "演示游戏", "0", "完成更新"}));
    // No exit is sent here: with --demo the lobby ends by itself once the module is done.
    EXPECT_EQ(lobby.WaitExit(), 0);
    EXPECT_EQ(updater.WaitExit(), 0);  // asked to quit
    EXPECT_EQ(testdir::ReadFile(home / "games/Demo/room/config.ini"), "[room]\r\nname=演示\r\n");
    EXPECT_TRUE(fs::exists(home / "games/Demo/Demo.so"));
    EXPECT_TRUE(fs::exists(home / "games/Demo/version.check"));
    // Nothing of the module may remain under Update once its files are in games.
    EXPECT_FALSE(fs::exists(home / "Update/Demo"));
}

}  // namespace
