// CGameDlgView: a room's game window (CGameDlg) as the room state reaches it, owning the window;
// CGameDlgFactory makes them for the main window. User-interface thread only.
#pragma once

#include <memory>

#include "room/RoomViews.h"

class CGameDlg;
class IGameDlgOwner;

class CGameDlgView : public IGameView {
  public:
    CGameDlgView(std::unique_ptr<CGameDlg> dlg, int roomtype, std::string skinFolder);
    // Has to be defined where CGameDlg is a complete type: this header only declares it, and the
    // unique_ptr member cannot delete an incomplete type, so an inline default here would break
    // files that include only this header.
    ~CGameDlgView() override;
    // Dereferences without a check, so the view must have been given a window. The const covers
    // the view alone: callers get a window they can change, and the reference is good only while
    // the view lives.
    CGameDlg& Dlg() const { return *m_dlg; }

    IGameWnd* GameWnd() const override;
    void PlayerJoinGame(const RoomPlayerInfo& player) override;
    void PlayerLeaveGame(int64_t userId) override;
    void UpdatePlayer(const RoomPlayerInfo& player) override;
    void AddPlayerRow(const RoomPlayerInfo& player) override;
    void RemovePlayerRow(int64_t userId) override;
    void ClearPlayerRows() override;
    void ClearChatText() override;
    void OnChatMsg(int kind, const std::string& name, int number, const std::string& text,
                   int64_t senderId, int64_t secondId) override;
    void AddColoredLine(int channel, const std::string& text) override;
    void SetMatchPanel(const std::string& title, const std::array<std::string, 3>& lines) override;
    void ShowGameWindow() override;
    void HideGameWindow() override;
    void UserLeftTable(int64_t userId) override;
    void StopMusicGroup() override;
    void ShowBank(bool show) override;
    void PlaySound(const std::string& file) override;
    std::string SkinFolder() const override { return m_skinFolder; }

  private:
    std::unique_ptr<CGameDlg> m_dlg;
    int m_roomtype;
    std::string m_skinFolder;
};

class CGameDlgFactory : public IGameViewFactory {
  public:
    // owner outlives every window made.
    explicit CGameDlgFactory(IGameDlgOwner& owner) : m_owner(owner) {}
    // The caller owns the view returned. Destroying a CGameDlgView through its IGameView pointer
    // still frees the window, because the base destructor is virtual.
    std::unique_ptr<IGameView> CreateGameView(const RoomInfo& room, const std::string& skinFolder,
                                              const std::string& title) override;

  private:
    IGameDlgOwner& m_owner;
};
