// INetOwner: what the network (CLobbyNet) asks of the windows: notices, the wait window,
// the login button, the server logins, the room windows. The main window implements it; tests
// record it. User-interface thread.
#pragma once

#include <string>

class INetOwner {
  public:
    virtual ~INetOwner() = default;
    // A notice in the lobby's message box, with a face (0 to 2) and the OK button alone.
    virtual void ShowNetNotice(int face, const std::string& text) = 0;
    // The wait window with text, centred over the main window, unless it is visible already.
    virtual void ShowWait(const std::string& text) = 0;
    virtual void HideWait() = 0;
    // The login window's login button shown again and its logging-in button hidden.
    virtual void ResetLoginButton() = 0;
    // A lobby, sign-up or game link is up (again): the login of that server is due.
    virtual void OnServerLinkUp(int kind, int roomId) = 0;
    // The room is a match room (roomtype 0).
    virtual bool IsMatchRoom(int roomId) = 0;
    // The room's windows are to close: WM_LOBBY_LEAVEROOM(roomId, 1).
    virtual void LeaveRoom(int roomId) = 0;
    // An authentication connect made for a waiting login failed; the login was dropped.
    virtual void OnAuthLoginUnreachable() {}
    // A room's game server could not be connected (the player has been told).
    virtual void OnGameConnectFailed(int /*roomId*/) {}
};
