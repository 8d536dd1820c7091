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

namespace AccountTest {

class RecordingOwner : public IAccountOwner, public IBankOwner {
  public:
    void ShowMsgBox(int code, int face, int buttons, const std::string& text, int param,
                    const std::string& extra) override {
        Log("ShowMsgBox " + std::to_string(code) + " " + std::to_string(face) + " " +
            std::to_string(buttons) + " " + text +
            (param != 0 || !extra.empty() ? " " + std::to_string(param) + " " + extra
                                          : std::string()));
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
    QWidget* CentrePage(int which) const override {
        const auto it = pages.find(which);
        return it != pages.end() ? it->second : nullptr;
    }
    // Logs the page by the number it is registered under (-1: one that is not).
    void ShowPage(QWidget* page) override {
        int which = -1;
        for (const auto& [number, registered] : pages) {
            if (registered == page) which = number;
        }
        Log("ShowPage " + std::to_string(which));
    }
    bool OpenLink(const std::string& url) override {
        Log("OpenLink " + url);
        return true;
    }

    void Log(const std::string& line) { calls.push_back(line); }

    SelfPlayerInfo self;
    std::string skinName = "resource";
    int vipLevel = 0;
    bool vipExpired = false;
    std::vector<std::string> refusedWords;
    bool hasSafePassword = false;
    BankTransferCfg transferCfg{};
    std::map<int, QWidget*> pages;
    std::vector<std::string> calls;
    // Where the message boxes go besides the log; none when null.
    IMsgBoxTarget* boxTarget = nullptr;
};

}  // namespace AccountTest
