// Steps of the user-level road in a table room and on a match's page, each a function of its own
// that the road calls at its place. Each checks its outcome with gtest's non-fatal and fatal
// assertions (call it under ASSERT_NO_FATAL_FAILURE) on the screen and in the platform's journal.
#pragma once

#include "testing/user/LobbySession.h"

namespace UserTest {

// Once a line was said in the room: the room's chat view (the plain pane where the room's
// welcome stands in the system colour) shows under the welcome a line in the colour the skin
// gives a player's line, as the game server relays it back to its sender.
void SeeTheLineInTheRoomsChatView(CLobbySession& lobby, const TopWindow& main);

// From the main screen: the match class's box, a match item's box, then a double click on the
// selected match's 报名, its second press landing after the sign-up's answer came. One sign-up
// reaches the platform and none is withdrawn; one box tells of it; the page offers 退出比赛.
void SignUpForAMatchByADoubleClick(CLobbySession& lobby, const TopWindow& main);

}  // namespace UserTest
