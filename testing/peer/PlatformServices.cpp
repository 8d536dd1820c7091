// The lobby server's services: each user's items, ingots, mails and tasks, changed by mail
// marks and claims (26), item uses (100, PlatformItems.cpp), purchases (110), task actions (120),
// the allowance (11091), the gift bag (11093), prepaid cards (11120) and lucky-wheel spins (11130).
// Each is answered with MSGRESULT and, where something changed, the items acted on
// (MSGREFRESHPLAYERITEM), the fresh values (22), mails (25) or tasks (27). Only the logged-in user,
// for himself, is answered.
#include <algorithm>
#include <ctime>

#include "testing/peer/PlatformImpl.h"
#include "util/TimeUtil.h"

namespace Peer {

namespace {

constexpr int MSGRESULT_ID = 2;
constexpr int MSGPLAYERMAILINFO_ID = 25;
constexpr int MSGPLAYERTASKINFO_ID = 27;
constexpr int MSGMARKMAIL_ID = 26;
constexpr int MSGPLAYERITEMACT_ID = 100;
constexpr int MSGREFRESHPLAYERITEM_ID = 101;
constexpr int MSGBUYITEM_ID = 110;
constexpr int MSGPLAYERTASKACT_ID = 120;
constexpr int MSGLSSINGUP_ID = 11091;
constexpr int MSGLSGIFTBAG_ID = 11093;
constexpr int MSGLSCDKEY_ID = 11120;
constexpr int MSGLSBIGWHEEL_ID = 11130;

// PlatformItems.cpp refuses this same item in UseLobbyItem, so tickets are spent only through
// SpinWheel. The two constants must stay equal.
constexpr int kTicketItem = 200;
constexpr int kMarkRead = 2;
constexpr int kClaimAttachments = 3;
constexpr int kItemAdded = 0;
constexpr int kItemUsed = 1;

// Task statuses and actions.
constexpr int kTaskOpen = 0, kTaskRunning = 1, kTaskDone = 3, kTaskClaimable = 4;
constexpr int kAcceptTask = 0, kTaskTimeUp = 1, kClaimReward = 2;

enum : int {
    kOk = 0,
    // UseCard answers with this both for an unknown card and for one already used.
    kDataFailed = 100001,
    kBadDigest = 100007,
    kTooFewItems = 100053,
    kNoGoods = 100060,
    kBadPrice = 100063,
    kTooPoor = 100064,
    kNoMail = 100070,
    kAlreadyClaimed = 100071,
    kNoAttachment = 100072,
    kNoTask = 100100,
    // Also the answer to a task action that is none of the three known ones.
    kBadTaskStatus = 100103,
    kTaskTaken = 100110,
    kAllowanceSpent = 111050,
    kAllowanceTooRich = 111052,
    kGiftTaken = 111070,
    kWheelClosed = 111081,
};

// The item pieces "kind:item:count" of an attachment.
std::vector<ItemEntry> AttachedItems(const std::string& attachment) {
    // "1:200:3,1:5:0" gives one entry, item 200 with count 3: the second piece is dropped for its
    // zero count. Pieces with fewer than two colons, or whose item or count does not read as a
    // positive number, are dropped too. The kind before the first colon is not looked at.
    std::vector<ItemEntry> items;
    size_t from = 0;
    // An empty attachment passes once with an empty piece and adds nothing. After the last piece,
    // from is size + 1, which ends the loop.
    while (from <= attachment.size()) {
        size_t comma = attachment.find(',', from);
        if (comma == std::string::npos) comma = attachment.size();
        const std::string piece = attachment.substr(from, comma - from);
        const size_t first = piece.find(':');
        const size_t second = first == std::string::npos ? first : piece.find(':', first + 1);
        if (second != std::string::npos) {
            // atoi stops at the second colon, so the item needs no cutting out of the piece.
            const int id = std::atoi(piece.c_str() + first + 1);
            const int count = std::atoi(piece.c_str() + second + 1);
            if (id > 0 && count > 0) items.push_back(ItemEntry{id, count, 0});
        }
        from = comma + 1;
    }
    return items;
}

// Replaces each occurrence of from, left to right. It must not be empty, since an empty one
// matches at any position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // Goes on after the inserted text; if that text held from itself, searching it again would
        // never finish.
        at += to.size();
    }
    return text;
}

}  // namespace

// Whole seconds, the unit of the tasks' endTime; the division drops the milliseconds.
int64_t PlatformNow() { return GetNowMs() / 1000; }

// A user's live ingots, items, mails and tasks, copied from the account on the first call and
// changed only in that copy afterwards. The account's own lists keep their starting values, so
// code that needs the present state must come here or through ApplyHoldings.
CLocalPlatform::Impl::Holdings& CLocalPlatform::Impl::HoldingsOf(const Account& account) {
    auto found = m_holdings.find(account.userNumber);
    if (found != m_holdings.end()) return found->second;
    Holdings h;
    h.ingot = account.ingot;
    h.items = account.items;
    h.mails = account.mails;
    // Mail bodies name the host as "{host}": its address is known only once it listens.
    for (MailEntry& mail : h.mails) {
        // Done once, on the copy, so the first call for a user must come after the host's address
        // is set; mails copied earlier would keep the wrong text.
        mail.content = Replaced(mail.content, "{host}", m_owner.m_endpoints.baseUrl);
    }
    h.tasks = account.tasks;
    const int now = static_cast<int>(PlatformNow());
    for (TaskEntry& task : h.tasks) {
        // Turns a time left into a moment: with endsIn 600 and now 1000, endTime is 1600. The time
        // runs from this first call, not from the start of the platform.
        if (task.endsIn > 0) task.endTime = now + task.endsIn;
    }
    return m_holdings.emplace(account.userNumber, std::move(h)).first->second;
}

// Writes only what an Account has room for; the claimed mails, the spins and the allowance and
// gift marks stay in the holdings.
void CLocalPlatform::Impl::ApplyHoldings(Account& account) {
    const Holdings& h = HoldingsOf(account);
    account.ingot = h.ingot;
    account.items = h.items;
    account.mails = h.mails;
    account.tasks = h.tasks;
}

// Adds count, which may be negative, to the user's item and tells him of it. It does not check
// that enough is there, so a caller that takes items must do so first, as SpinWheel does with
// ItemCount.
void CLocalPlatform::Impl::ChangeItem(int conn, const Account& account, int item, int count) {
    Holdings& h = HoldingsOf(account);
    auto entry = std::find_if(h.items.begin(), h.items.end(),
                              [&](const ItemEntry& e) { return e.id == item; });
    // An item never held gets an entry at zero, and entry is set to it, since the add below needs
    // a valid position.
    if (entry == h.items.end()) entry = h.items.insert(h.items.end(), ItemEntry{item, 0, 0});
    entry->count += count;
    const int area = m_world.areaId;
    const int user = account.userNumber;
    // The message carries the direction and a positive amount apart: a count of -1 is told as
    // action 1 (used) with amount 1, a count of 3 as action 0 (added) with amount 3.
    const int values[7] = {
        area, user, item, count >= 0 ? kItemAdded : kItemUsed, count >= 0 ? count : -count,
        area, user};
    Send(Server::kLobby, conn, MSGREFRESHPLAYERITEM_ID, PropActBody(values));
}

int CLocalPlatform::Impl::ItemCount(const Account& account, int item) {
    for (const ItemEntry& e : HoldingsOf(account).items) {
        if (e.id == item) return e.count;
    }
    // No entry and an entry used down to zero both count as 0.
    return 0;
}

// The first switch decides whether the message belongs here, the second calls its handler. A new
// message needs a case in both: missing from the first it is returned as not ours, missing from
// the second it is swallowed without an answer.
bool CLocalPlatform::Impl::AnswerServices(int conn, const DecodedBody& body) {
    switch (body.id) {
        case MSGMARKMAIL_ID:
        case MSGPLAYERITEMACT_ID:
        case MSGBUYITEM_ID:
        case MSGPLAYERTASKACT_ID:
        case MSGLSSINGUP_ID:
        case MSGLSGIFTBAG_ID:
        case MSGLSCDKEY_ID:
        case MSGLSBIGWHEEL_ID:
            break;
        default:
            return false;
    }
    const int user = Conns(Server::kLobby)[conn].user;
    // FindUser also covers accounts made by Register, so these services work for a user who has
    // just signed up.
    const Account* account = FindUser(user);
    if (!account) return true;
    // The wheel's request is empty; every other names its sender.
    if (body.id != MSGLSBIGWHEEL_ID) {
        // A task action has only numbered fields, with the area in value2 and the user in value3.
        const char* userField = body.id == MSGPLAYERTASKACT_ID ? "value3" : "user";
        const char* areaField = body.id == MSGPLAYERTASKACT_ID ? "value2" : "areaid";
        if (body.Int(userField) != user || body.Int(areaField) != m_world.areaId) return true;
    }
    switch (body.id) {
        case MSGMARKMAIL_ID:
            MarkMail(conn, *account, body);
            break;
        case MSGPLAYERITEMACT_ID:
            UseLobbyItem(conn, *account, body);
            break;
        case MSGBUYITEM_ID:
            BuyGoods(conn, *account, body);
            break;
        case MSGPLAYERTASKACT_ID:
            TaskAct(conn, *account, body);
            break;
        case MSGLSSINGUP_ID:
            ClaimAllowance(conn, *account);
            break;
        case MSGLSGIFTBAG_ID:
            ClaimGiftBag(conn, *account);
            break;
        case MSGLSCDKEY_ID:
            UseCard(conn, body);
            break;
        case MSGLSBIGWHEEL_ID:
            SpinWheel(conn, *account);
            break;
        default:
            break;
    }
    return true;
}

// Action 2 marks a mail read, unanswered; action 3 takes its attachments into the bag.
void CLocalPlatform::Impl::MarkMail(int conn, const Account& account, const DecodedBody& body) {
    Holdings& h = HoldingsOf(account);
    const int id = static_cast<int>(body.Int("mailid"));
    const auto mail = std::find_if(h.mails.begin(), h.mails.end(),
                                   [&](const MailEntry& m) { return m.id == id; });
    const int action = static_cast<int>(body.Int("action"));
    if (action == kMarkRead) {
        // A mark on a mail the user does not have is ignored.
        if (mail != h.mails.end()) mail->read = 1;
        return;
    }
    if (action != kClaimAttachments) return;
    int result = kOk;
    std::vector<ItemEntry> items;
    if (mail == h.mails.end()) {
        result = kNoMail;
    } else if (h.claimed.count(id) != 0) {
        result = kAlreadyClaimed;
    } else if ((items = AttachedItems(mail->attachment)).empty()) {
        result = kNoAttachment;
    }
    Send(Server::kLobby, conn, MSGRESULT_ID, ResultBody(MSGMARKMAIL_ID, result, id));
    if (result != kOk) return;
    // Claims are kept by mail id, apart from the mail itself, so the mail stays in the list and a
    // second claim gets kAlreadyClaimed.
    h.claimed.insert(id);
    for (const ItemEntry& item : items) ChangeItem(conn, account, item.id, item.count);
}

// Paid from the bank (price type 1) or in ingots (2), at the discounted unit price when there
// is one; the safe password's digest must match.
void CLocalPlatform::Impl::BuyGoods(int conn, const Account& account, const DecodedBody& body) {
    const int id = static_cast<int>(body.Int("goodsid"));
    const int count = static_cast<int>(body.Int("count"));
    const auto goods = std::find_if(m_world.goods.begin(), m_world.goods.end(),
                                    [&](const Goods& g) { return g.id == id; });
    int result = kOk;
    long long cost = 0;
    Wallet& wallet = WalletOf(account);
    Holdings& h = HoldingsOf(account);
    // The order of the tests matters: goods may be read only once it is known to be found, and the
    // cost is worked out only for a positive count and a known price type.
    if (goods == m_world.goods.end()) {
        result = kNoGoods;
    } else if (!SecretOk(Server::kLobby, conn, body, "digest")) {
        result = kBadDigest;
    } else if (count <= 0 || (goods->priceType != 1 && goods->priceType != 2)) {
        result = kBadPrice;
    } else {
        // Widened before multiplying, so a large count cannot overflow an int. With price 50,
        // discount 40 and count 3 the cost is 120: discount is the reduced unit price itself, not
        // an amount taken off.
        cost = static_cast<long long>(goods->discount > 0 ? goods->discount : goods->price) * count;
        const long long have = goods->priceType == 1 ? wallet.bank : h.ingot;
        if (cost > have) result = kTooPoor;
    }
    // goods points past the end when nothing was found, so places is read only on success.
    const int places = result == kOk ? goods->places : 0;
    Send(Server::kLobby, conn, MSGRESULT_ID, ResultBody(MSGBUYITEM_ID, result, id, places));
    if (result != kOk) return;
    if (goods->priceType == 1) {
        wallet.bank -= cost;
    } else {
        // The cost has been checked to be no more than the ingots held.
        h.ingot -= static_cast<int>(cost);
    }
    // Goods without an item behind them are paid for but add nothing to the bag.
    if (goods->propId > 0) ChangeItem(conn, account, goods->propId, count);
    // Sent last, so the values show the balance after payment.
    SendValues(conn, account);
}

// Accepting starts a task (status 1); claiming a claimable one ends it (3) and mails its
// reward; a running task whose time is up opens again (0). The tasks go out again after each.
void CLocalPlatform::Impl::TaskAct(int conn, const Account& account, const DecodedBody& body) {
    Holdings& h = HoldingsOf(account);
    const int action = static_cast<int>(body.Int("value1"));
    const int id = static_cast<int>(body.Int("value4"));
    const auto task = std::find_if(h.tasks.begin(), h.tasks.end(),
                                   [&](const TaskEntry& t) { return t.id == id; });
    int result = kOk;
    if (task == h.tasks.end()) {
        result = kNoTask;
    } else if (action == kAcceptTask) {
        // Only an open task can be accepted: a first request moves status 0 to 1, and a repeat
        // finds 1 and gets kTaskTaken.
        result = task->status == kTaskOpen ? kOk : kTaskTaken;
        if (result == kOk) task->status = kTaskRunning;
    } else if (action == kClaimReward) {
        result = task->status == kTaskClaimable ? kOk : kBadTaskStatus;
        if (result == kOk) task->status = kTaskDone;
    } else if (action == kTaskTimeUp) {
        // An endTime of 0 means no time limit, so such a task is never over and cannot be opened
        // again this way.
        const bool over = task->endTime > 0 && task->endTime <= PlatformNow();
        result = task->status == kTaskRunning && over ? kOk : kBadTaskStatus;
        if (result == kOk) task->status = kTaskOpen;
    } else {
        result = kBadTaskStatus;
    }
    Send(Server::kLobby, conn, MSGRESULT_ID,
         ResultBody(MSGPLAYERTASKACT_ID, result, id, result == kOk ? task->status : 0));
    if (result != kOk) return;
    // Taken after the status change, so the list sent shows the new status.
    const Account now = Current(account);
    Send(Server::kLobby, conn, MSGPLAYERTASKINFO_ID, TaskListBody(now));
    // A world whose reward mail has no title gives none; the claim itself still stands.
    if (action != kClaimReward || m_world.rewardMail.title.empty()) return;
    MailEntry mail = m_world.rewardMail;
    int top = 0;
    for (const MailEntry& m : h.mails) top = std::max(top, m.id);
    // Gives the mail an id above those the user has, unless its own is higher already: with mails
    // up to 7, a reward mail of id 5 becomes 8, and one of id 100 stays 100 the first time and
    // becomes 101 the next. A repeated id would be found as the older mail and could count as
    // claimed.
    mail.id = std::max(mail.id, top + 1);
    mail.time = static_cast<int>(std::time(nullptr));
    h.mails.push_back(mail);
    Account one = Current(account);
    // Only the new mail is sent, not the whole list again.
    one.mails = {mail};
    Send(Server::kLobby, conn, MSGPLAYERMAILINFO_ID, MailListBody(m_world.areaId, one));
}

// Granted to a player whose carried and bank gold are under the threshold, as often a day as
// the world allows.
void CLocalPlatform::Impl::ClaimAllowance(int conn, const Account& account) {
    Holdings& h = HoldingsOf(account);
    Wallet& wallet = WalletOf(account);
    const int threshold = m_world.allowance[0];
    const int perDay = m_world.allowance[1];
    int result = kOk;
    int value1 = 0;
    if (h.allowanceClaims >= perDay) {
        result = kAllowanceSpent;
        // The first value of the answer depends on the result: the number of claims allowed when
        // they are spent, the amount granted on success, 0 when the player has too much.
        value1 = perDay;
    } else if (wallet.gold + wallet.bank >= threshold) {
        result = kAllowanceTooRich;
    }
    if (result == kOk) {
        ++h.allowanceClaims;
        wallet.gold += m_world.allowanceGrant;
        value1 = m_world.allowanceGrant;
    }
    Send(Server::kLobby, conn, MSGRESULT_ID,
         ResultBody(MSGLSSINGUP_ID, result, value1, result == kOk ? h.allowanceClaims : 0));
    if (result == kOk) SendValues(conn, account);
}

// Once a day, into the bank.
void CLocalPlatform::Impl::ClaimGiftBag(int conn, const Account& account) {
    Holdings& h = HoldingsOf(account);
    const int result = h.giftTaken ? kGiftTaken : kOk;
    Send(Server::kLobby, conn, MSGRESULT_ID,
         ResultBody(MSGLSGIFTBAG_ID, result, result == kOk ? m_world.giftBag : 0));
    if (result != kOk) return;
    h.giftTaken = true;
    WalletOf(account).bank += m_world.giftBag;
    SendValues(conn, account);
}

// A card of the world whose digest matches, once.
void CLocalPlatform::Impl::UseCard(int conn, const DecodedBody& body) {
    const std::string& digest = body.Text("digest");
    const auto card = std::find_if(m_world.cards.begin(), m_world.cards.end(),
                                   [&](const Card& c) { return c.digest == digest; });
    // The insert runs only for a card that was found, and its second is false when the digest was
    // there before. The used cards are kept for the platform as a whole, so a card used by one
    // user is spent for the others too.
    const bool ok = card != m_world.cards.end() && m_usedCards.insert(card->digest).second;
    Send(Server::kLobby, conn, MSGRESULT_ID,
         ResultBody(MSGLSCDKEY_ID, ok ? kOk : kDataFailed, 0, 0, 0, ok ? card->text : ""));
}

// Each spin takes one ticket and wins the world's next prize.
void CLocalPlatform::Impl::SpinWheel(int conn, const Account& account) {
    int result = kOk;
    // An empty prize list counts as closed, which also keeps the remainder below from dividing by
    // zero.
    if (m_world.config.openBigWheel == 0 || m_world.wheelPrizes.empty()) {
        result = kWheelClosed;
    } else if (ItemCount(account, kTicketItem) <= 0) {
        result = kTooFewItems;
    }
    Holdings& h = HoldingsOf(account);
    // Prizes come in list order and start over: with three prizes, spins 0, 1, 2 and 3 win the
    // first, second, third and first again. The count is the user's own, and a refused spin does
    // not move it on.
    const int prize =
        result == kOk ? m_world.wheelPrizes[h.spins++ % m_world.wheelPrizes.size()] : 0;
    Send(Server::kLobby, conn, MSGRESULT_ID, ResultBody(MSGLSBIGWHEEL_ID, result, prize));
    if (result == kOk) ChangeItem(conn, account, kTicketItem, -1);
}

}  // namespace Peer
