// Owners that stand in for the main window in the service windows' tests: they keep a player,
// the catalogue and the centre pages a test sets, and write every call the window makes as one
// line of a log, in order, so that a test compares the whole sequence. Reads are not logged.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "service/ServiceOwner.h"
#include "service/ShopOwner.h"
#include "testing/OwnerCallLog.h"

namespace ServiceTest {

class RecordingOwner : public IServiceOwner, public IShopOwner, public LobbyTest::OwnerCallLog {
  public:
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& extra) override {
        LogMsgBox(code, face, buttons, text, param, extra);
    }
    const SelfPlayerInfo& Self() const override { return self; }
    const std::string& SkinName() const override { return skinName; }
    const AllowanceCfg& Allowance() const override { return allowance; }
    PropInfo GetPropInfo(int itemId) const override {
        const auto it = props.find(itemId);
        return it != props.end() ? it->second : PropInfo{};
    }
    void RequestGetLow() override { Log("RequestGetLow"); }
    void RequestGiftBag() override { Log("RequestGiftBag"); }
    void RequestCDKey(const std::string& cardNumber, const std::string& cardDigest) override {
        Log("RequestCDKey " + cardNumber + " " + cardDigest);
    }
    bool RequestBigWheel() override {
        Log("RequestBigWheel");
        return bigWheelSent;
    }
    void RequestPlayerData(int mask, int flag) override {
        Log("RequestPlayerData " + std::to_string(mask) + " " + std::to_string(flag));
    }
    void RequestMarkMail(int mailId, int action) override {
        Log("RequestMarkMail " + std::to_string(mailId) + " " + std::to_string(action));
    }
    void RequestTaskAct(int action, int taskId) override {
        Log("RequestTaskAct " + std::to_string(action) + " " + std::to_string(taskId));
    }
    void SetTaskBadge(int count) override { Log("SetTaskBadge " + std::to_string(count)); }
    QWidget* CentrePage(int which) const override { return Page(which); }
    void ShowPage(QWidget* page) override { LogShowPage(page); }
    bool OpenLink(const std::string& url) override {
        Log("OpenLink " + url);
        return true;
    }
    bool HasSafePassword() const override { return hasSafePassword; }
    void RequestBuyGoods(int goodsId, int count, const std::string& safeDigest, int value1,
                         int value2) override {
        Log("RequestBuyGoods " + std::to_string(goodsId) + " " + std::to_string(count) + " " +
            safeDigest + " " + std::to_string(value1) + " " + std::to_string(value2));
    }
    void OnBtnClick(int id) override { Log("OnBtnClick " + std::to_string(id)); }

    SelfPlayerInfo self;
    std::string skinName = "resource";
    AllowanceCfg allowance{};
    std::map<int, PropInfo> props;
    bool hasSafePassword = false;
    bool bigWheelSent = true;
};

}  // namespace ServiceTest
