// CLobbyDlg::OnMSGRESULT: a server's answer to a request becomes a box with the text of
// CResultTexts and, for some answers, an action on the lobby's state or windows.
#include "account/LoginDlg.h"
#include "base/LogThread.h"
#include "data/MailBox.h"
#include "lobby/LobbyDlg.h"
#include "lobby/ResultTexts.h"
#include "lobby/ToolButtons.h"
#include "skin/MsgBoxCodes.h"

namespace {}  // namespace

// Answers 11001 and 12001 are handed over whole and never reach the code below. Others go to the
// room state first, then to the text lookup, then to the action for their request id; the box
// comes last, so it opens when the lobby's state is already updated.
void CLobbyDlg::OnMSGRESULT(const ResultInfo& r, int roomId) {
    switch (r.requestId) {
        case 11001:
            return OnLobbyLoginResult(r);
        case 12001:
            return OnSignUpLoginResult(r);
        default:
            break;
    }
    // True means the room state has dealt with the answer, so neither a box nor an action follows.
    if (OnRoomResult(roomId, r)) return;  // 13010, 13080, 13110, 13130
    ResultContext context;
    if (r.requestId == 110) context.goodsPriceType = GetGoodsInfo(r.value1).pricetype;
    if (r.requestId == 120) {
        if (std::optional<TaskInfo> task = PlayerWindows().GetTaskInfo(r.value1)) {
            context.taskName = task->name;
        }
    }
    context.allowanceThreshold = m_allowance.value1;
    // An empty box means only that there is nothing to show; the actions below run either way.
    const std::optional<ResultBox> box = CResultTexts::Lookup(r, context);

    // The actions.
    const bool ok = r.result == 0;
    switch (r.requestId) {
        case 30:
            if (ok && r.value1 == 0) {
                // The digest the lobby asked for, never one the answer names.
                if (!m_newLoginDigest.empty()) m_self.digest = m_newLoginDigest;
                // Emptied once used, so a later success of this kind without a new digest leaves
                // m_self.digest alone.
                m_newLoginDigest.clear();
                if (m_loginDlg) m_loginDlg->SaveAccounts(m_self.account, m_self.digest);
            } else if (ok && r.value1 == 1) {
                SetSafePasswordFlag(true);
            }
            break;
        case 26:
            if (ok && MailBox() != nullptr) MailBox()->ClearAttachments(r.value1);
            break;
        case 10020:
            if (ok) OnRegisterDone();
            break;
        case 11020:
            if (ok) {
                m_self.base.headIndex = r.value1;
                m_self.base.headIndex2 = r.value1;
                // Only the low byte is kept: 0x0102 would be stored as 2.
                m_self.base.gender = static_cast<uint8_t>(r.value2 & 0xFF);
                m_self.base.nickname = r.text.Str();
            } else {
                RevertPlayerDataEdits();
            }
            break;
        case 11030:
            // One of the two buttons is shown at a time: value1 0 shows lock and hides unlock, 1
            // does the reverse, and other values change nothing.
            if (ok && (r.value1 == 0 || r.value1 == 1) && m_btnGroup) {
                m_btnGroup->ShowButton(kBtnLock, r.value1 == 0);
                m_btnGroup->ShowButton(kBtnUnlock, r.value1 == 1);
            }
            break;
        case 11091:
            if (ok) --m_allowance.value2;
            break;
        case 11120:
            if (ok) PlayerWindows().ClearRechargeEdits();
            if (ok) ClearRechargeDlgEdits();
            break;
        case 11130:
            if (ok) {
                PlayerWindows().StartSpin(r.value1);
            } else {
                PlayerWindows().OnSpinRefused();
            }
            break;
        default:
            break;
    }
    if (!box) return;
    ShowMsgBox(MsgBoxCode::Notice, box->face, MsgBoxButtons::Ok, box->text);
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    if (box->logged) LogFormat(LOG_DEBUG, "%s reason = %d", box->text.c_str(), r.result);
}
