// IAccountOwner: what the account pages and dialogs ask of the main window: the player data page
// with its base-data and login-password pages, the settings page and the game window's settings
// dialog, the login, sign-up and switch dialogs. They read the logged-in player, tell through
// the message box, filter words, play through the sound player, hand the saved settings on,
// send the account requests and switch the centre pages.
//
// The main window implements it and hands it to each window when it creates it, and outlives
// them. A window without an owner (null) reads an empty player and shows, sends and applies
// nothing. User-interface thread only. Texts are UTF-8.
#pragma once

#include <string>

#include "data/CentrePages.h"
#include "data/SelfPlayer.h"
#include "skin/MsgBoxService.h"

class QWidget;
namespace Utility {
class CSoundPlayer;
}

class IAccountOwner : public CentrePages, public virtual IMsgBoxService {
  public:
    ~IAccountOwner() override = default;

    // The logged-in player (an empty record before the login).
    virtual const SelfPlayerInfo& Self() const = 0;
    // The lobby's skin name ("" before the configuration named one).
    virtual const std::string& SkinName() const = 0;
    // The membership level and whether it has run out.
    virtual int VipLevel() const = 0;
    virtual bool VipExpired() const = 0;
    // Replaces the filtered words in text; false when the text may not be used at all.
    virtual bool FilterWords(std::string& text) = 0;
    // The process's sound player; null when audio did not open.
    virtual Utility::CSoundPlayer* SoundPlayer() const = 0;
    // Takes the saved table preferences and sends them to the game servers when they changed.
    virtual void ApplyRoomSet() = 0;
    // Reloads the saved settings into every window that shows them.
    virtual void BroadcastUserSet() = 0;

    // The requests; digests are the password digests the windows computed, the gender byte is
    // '1' or '0'. kind 0 the login password, 1 the safe password.
    virtual void RequestRegister(const std::string& account, const std::string& nickname,
                                 const std::string& digest, char gender, int headIndex) = 0;
    virtual void RequestModifyInfo(int headIndex, char gender, const std::string& nickname) = 0;
    virtual void RequestModifyPassword(int kind, const std::string& oldDigest,
                                       const std::string& newDigest) = 0;

    // The centre page registered under which (CentrePages); null when there is none.
    virtual QWidget* CentrePage(int which) const = 0;
    // Shows that centre page and hides the others; a null page hides them all.
    virtual void ShowPage(QWidget* page) = 0;
    // Opens a link in the browser: web addresses only; false when refused.
    virtual bool OpenLink(const std::string& url) = 0;
};
