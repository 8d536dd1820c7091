// Owners that stand in for the main window in the account windows' tests: they keep a player,
// the flags and the centre pages a test sets, and write every call the window makes as one
// line of a log, in order, so that a test compares the whole sequence; the message boxes may go
// on to a recorder of the lobby's tests as well.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "account/AccountOwner.h"
#include "account/BankOwner.h"
#include "lobby/MsgBoxTarget.h"
#include "testing/OwnerCallLog.h"

namespace AccountTest {

class RecordingOwner : public IAccountOwner, public IBankOwner, public LobbyTest::OwnerCallLog {
  public:
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& extra) override {
        LogMsgBox(code, face, buttons, text, param, extra);
        if (boxTarget != nullptr) boxTarget->ShowMsgBox(code, face, buttons, text, param, extra);
    }
    const SelfPlayerInfo& Self() const override { return self; }
    const std::string& SkinName() const override { return skinName; }
    int VipLevel() const override { return vipLevel; }
    bool VipExpired() const override { return vipExpired; }
    // Words the filter refuses make the text unusable; nothing is replaced.
    bool FilterWords(std::string& text) override {
        for (const std::string& word : refusedWords) {
            if (text.find(word) != std::string::npos) return false;
        }
        return true;
    }
    Utility::CSoundPlayer* SoundPlayer() const override { return nullptr; }
    void ApplyRoomSet() override { Log("ApplyRoomSet"); }
    void BroadcastUserSet() override { Log("BroadcastUserSet"); }
    void RequestRegister(const std::string& account, const std::string& nickname,
                         const std::string& digest, char gender, int headIndex) override {
        Log("RequestRegister " + account + " " + nickname + " " + digest + " " + gender + " " +
            std::to_string(headIndex));
    }
    void RequestModifyInfo(int headIndex, char gender, const std::string& nickname) override {
        Log("RequestModifyInfo " + std::to_string(headIndex) + " " + gender + " " + nickname);
    }
    void RequestModifyPassword(int kind, const std::string& oldDigest,
                               const std::string& newDigest) override {
        Log("RequestModifyPassword " + std::to_string(kind) + " " + oldDigest + " " + newDigest);
    }
    bool HasSafePassword() const override { return hasSafePassword; }
    const BankTransferCfg& TransferCfg() const override { return transferCfg; }
    void RequestBankOut(int roomId, int amount, const std::string& safeDigest) override {
        Log("RequestBankOut " + std::to_string(roomId) + " " + std::to_string(amount) + " " +
            safeDigest);
    }
    QWidget* CentrePage(int which) const override { return Page(which); }
    void ShowPage(QWidget* page) override { LogShowPage(page); }
    bool OpenLink(const std::string& url) override {
        Log("OpenLink " + url);
        return true;
    }

    SelfPlayerInfo self;
    std::string skinName = "resource";
    int vipLevel = 0;
    bool vipExpired = false;
    std::vector<std::string> refusedWords;
    bool hasSafePassword = false;
    BankTransferCfg transferCfg{};
    // Where the message boxes go besides the log; none when null.
    IMsgBoxTarget* boxTarget = nullptr;
};

}  // namespace AccountTest
