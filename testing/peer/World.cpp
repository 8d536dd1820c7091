/*
 * Builds a World from JSON text and answers lookups in it. LoadWorld parses the text and hands the
 * top object to ReadTop, which goes down through nested readers for accounts, classes, rooms, bots
 * and the rest. They share one error string: the first fault is written there, and its being
 * non-empty makes later reads do nothing. CheckUnique then compares ids across the whole world,
 * which no single reader can see. The caller's World is replaced only after both steps pass.
 */
#include "testing/peer/World.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <climits>
#include <cmath>
#include <set>
#include <utility>

#include "util/CodePage.h"

namespace Peer {

namespace {

// Reads the keys of one JSON object. The first fault is kept in the shared error text, and every
// read after it does nothing, so a loader reads on and checks once at the end.
class Fields {
  public:
    // The error text is held by reference and must outlive this object. A value that is not an
    // object, null or undefined included, is a fault at once, and the object stays empty.
    Fields(const QJsonValue& value, std::string path, std::string& error)
        : m_path(std::move(path)), m_error(error) {
        if (!value.isObject()) {
            Fail("", "not an object");
        } else {
            m_object = value.toObject();
        }
    }

    // True after a fault in any reader that shares the error text, not just in this one.
    bool Failed() const { return !m_error.empty(); }

    // With path "world.accounts[1]" and key "digest" the text starts "world.accounts[1].digest: ".
    // An empty key names the object itself.
    void Fail(const std::string& key, const std::string& why) {
        if (m_error.empty()) m_error = m_path + (key.empty() ? "" : "." + key) + ": " + why;
    }

    // An absent key leaves out as it was, so the defaults in World.h hold, and the limits apply
    // only to a key that is present. JSON null is not absent: it is refused as a wrong type. The
    // same goes for Bool and Text.
    void Int(const char* key, int& out, int min = INT_MIN, int max = INT_MAX) {
        const QJsonValue v = Take(key);
        if (v.isUndefined() || Failed()) return;
        const double d = v.toDouble();
        // JSON numbers arrive as doubles: 3.0 passes as 3, 1.5 is refused. The range must be
        // checked before the cast, because casting a double that does not fit an int is undefined.
        if (!v.isDouble() || d != std::floor(d) || d < min || d > max) {
            Fail(key, "an integer from " + std::to_string(min) + " to " + std::to_string(max) +
                          " is wanted");
            return;
        }
        out = static_cast<int>(d);
    }
    void Bool(const char* key, bool& out) {
        const QJsonValue v = Take(key);
        if (v.isUndefined() || Failed()) return;
        if (!v.isBool()) return Fail(key, "true or false is wanted");
        out = v.toBool();
    }
    // A text whose GBK form has at most maxGbk bytes.
    void Text(const char* key, std::string& out, size_t maxGbk = 100000) {
        const QJsonValue v = Take(key);
        if (v.isUndefined() || Failed()) return;
        if (!v.isString()) return Fail(key, "a text is wanted");
        std::string text = v.toString().toStdString();
        // JSON can carry a zero byte as an escape, and it would cut the text short wherever it is
        // handled as a C string.
        if (text.find('\0') != std::string::npos) return Fail(key, "a text without zero bytes");
        // The limit counts GBK bytes, not characters or UTF-8 bytes. A common Chinese character
        // takes two bytes in GBK and three in UTF-8, so a limit of 20 allows ten of them.
        if (GbkLength(text) > maxGbk) {
            return Fail(key, "longer than " + std::to_string(maxGbk) + " GBK bytes");
        }
        out = std::move(text);
    }
    void Gender(const char* key, char& out) {
        // Starts from the present value, so an absent key passes the check below with the default.
        std::string text(1, out);
        Text(key, text);
        if (text != "0" && text != "1") return Fail(key, "\"0\" or \"1\" is wanted");
        out = text[0];
    }
    // Unlike the other readers, a required digest makes an absent key a fault: out is still empty
    // then and fails the length check. Lower-case digits are refused, not converted.
    void Digest(const char* key, std::string& out, bool required) {
        Text(key, out);
        if (Failed()) return;
        if (out.empty() && !required) return;
        bool hex = out.size() == 32;
        for (char c : out) hex = hex && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
        if (!hex) Fail(key, "32 upper-case hexadecimal digits are wanted");
    }
    // An array of at most max entries, each read by one().
    template <class F>
    void Array(const char* key, size_t max, F one) {
        const QJsonValue v = Take(key);
        if (v.isUndefined() || Failed()) return;
        if (!v.isArray()) return Fail(key, "an array is wanted");
        const QJsonArray array = v.toArray();
        // Checked before the first entry is read. Callers that fill a fixed array rely on it to
        // stay inside.
        if (static_cast<size_t>(array.size()) > max) {
            return Fail(key, "at most " + std::to_string(max) + " entries");
        }
        // Stops after the entry with the first fault. Each entry gets its own path, such as
        // "world.classes[0].rooms[2]", for a nested Fields to build on.
        for (qsizetype i = 0; i < array.size() && !Failed(); ++i) {
            one(array.at(i), m_path + "." + key + "[" + std::to_string(i) + "]");
        }
    }
    // Marks the key as read and leaves the type check to the Fields made from the value. Callers
    // must test for undefined first, or an optional object that is left out would become a fault.
    QJsonValue Object(const char* key) { return Take(key); }
    std::string Path(const char* key) const { return m_path + "." + key; }

    // Every key must have been read: a misspelt key is a fault, not a silent default.
    void Done() {
        // Call it after the last read of an object, as a key not asked for by then counts as
        // unknown. A new key in the JSON therefore needs its read added before this call.
        if (Failed()) return;
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            const std::string key = it.key().toStdString();
            if (!m_seen.count(key)) return Fail(key, "unknown key");
        }
    }

  private:
    QJsonValue Take(const char* key) {
        // Each read goes through here, which is how Done knows the keys that were asked for,
        // whether present or not.
        m_seen.insert(key);
        if (Failed()) return QJsonValue(QJsonValue::Undefined);
        return m_object.value(QString::fromUtf8(key));
    }

    QJsonObject m_object;
    std::string m_path;
    std::string& m_error;
    std::set<std::string> m_seen;
};

constexpr int kInt16Max = 32767;

// Like the other entry readers, it appends its entry even after a fault. That does no harm,
// because LoadWorld then drops the whole world.
void ReadItem(const QJsonValue& v, const std::string& path, std::string& error,
              std::vector<ItemEntry>& out) {
    Fields f(v, path, error);
    ItemEntry e;
    f.Int("id", e.id);
    // Keeps the count within a signed 16-bit number, -32768 to 32767, though the member is an int.
    f.Int("count", e.count, -kInt16Max - 1, kInt16Max);
    f.Int("expiry", e.expiry);
    f.Done();
    out.push_back(e);
}

// Serves the mails of an account and also the single reward mail of the world, so a changed limit
// applies to both.
void ReadMail(const QJsonValue& v, const std::string& path, std::string& error,
              std::vector<MailEntry>& out) {
    Fields f(v, path, error);
    MailEntry e;
    f.Int("id", e.id);
    f.Text("sender", e.sender, 21);
    f.Text("title", e.title, 32);
    f.Text("content", e.content, 512);
    f.Text("attachment", e.attachment, 512);
    f.Int("read", e.read);
    f.Int("time", e.time);
    f.Done();
    out.push_back(e);
}

void ReadTask(const QJsonValue& v, const std::string& path, std::string& error,
              std::vector<TaskEntry>& out) {
    Fields f(v, path, error);
    TaskEntry e;
    f.Int("id", e.id);
    f.Int("status", e.status);
    f.Int("endTime", e.endTime);
    f.Int("endsIn", e.endsIn, 0);
    f.Int("progress", e.progress);
    f.Done();
    out.push_back(e);
}

void ReadAccount(const QJsonValue& v, const std::string& path, std::string& error,
                 std::vector<Account>& out) {
    Fields f(v, path, error);
    Account a;
    f.Text("account", a.account, 20);
    // Text accepts an absent or empty value, so a name that must be there needs its own check.
    if (!f.Failed() && a.account.empty()) f.Fail("account", "an account name is wanted");
    f.Text("password", a.password, 32);
    f.Digest("digest", a.digest, true);
    f.Digest("safeDigest", a.safeDigest, false);
    f.Text("safePassword", a.safePassword, 32);
    f.Int("userNumber", a.userNumber, 1);
    f.Text("nickname", a.nickname, 20);
    f.Gender("gender", a.gender);
    f.Int("head", a.head);
    f.Int("vip", a.vip);
    f.Int("vipEnd", a.vipEnd);
    f.Int("onlineTime", a.onlineTime);
    f.Int("flags", a.flags);
    f.Int("ingot", a.ingot);
    f.Int("gold", a.gold);
    f.Int("bank", a.bank);
    f.Int("score", a.score);
    f.Int("wins", a.wins);
    f.Int("losses", a.losses);
    f.Int("draws", a.draws);
    f.Int("dayFirstLogin", a.dayFirstLogin, 0, 255);
    // The lambdas hold references to locals, which is sound because Array calls them before it
    // returns and does not keep them.
    f.Array("items", 200,
            [&](const QJsonValue& e, const std::string& p) { ReadItem(e, p, error, a.items); });
    f.Array("mails", 50,
            [&](const QJsonValue& e, const std::string& p) { ReadMail(e, p, error, a.mails); });
    f.Array("tasks", 20,
            [&](const QJsonValue& e, const std::string& p) { ReadTask(e, p, error, a.tasks); });
    f.Done();
    out.push_back(std::move(a));
}

// Needs the room's tables and players already read, since they bound the table and seat. out holds
// the bots of this room only, so seats are compared within one room.
void ReadBot(const QJsonValue& v, const std::string& path, std::string& error, const Room& room,
             std::vector<Bot>& out) {
    Fields f(v, path, error);
    Bot b;
    f.Int("userNumber", b.userNumber, 1);
    f.Text("nickname", b.nickname, 20);
    f.Gender("gender", b.gender);
    f.Int("head", b.head);
    f.Int("vip", b.vip);
    f.Int("gold", b.gold);
    f.Int("score", b.score);
    // A room with 4 tables allows -1 to 3, where -1 means no table. With 0 tables the upper limit
    // is -1 as well, so a bot there can only be without one.
    f.Int("table", b.table, -1, room.tables - 1);
    f.Int("seat", b.seat, -1, room.players - 1);
    f.Int("status", b.status, 0, 11);
    f.Done();
    // True when just one of the two is negative. Table 2 with seat -1 is refused; -1 with -1 and 2
    // with 0 pass.
    if (!f.Failed() && (b.table < 0) != (b.seat < 0)) {
        f.Fail("seat", "a table and a seat, or neither");
    }
    for (const Bot& other : out) {
        // Bots with status 5, watching, may share a seat with a player or with each other. Two
        // others at the same table and seat clash, and bots without a table are not compared.
        if (b.table >= 0 && other.table == b.table && other.seat == b.seat && b.status != 5 &&
            other.status != 5) {
            f.Fail("seat", "taken by " + other.nickname);
        }
    }
    out.push_back(std::move(b));
}

void ReadRoom(const QJsonValue& v, const std::string& path, std::string& error,
              std::vector<Room>& out) {
    Fields f(v, path, error);
    Room r;
    f.Int("itemId", r.itemId, 0);
    f.Int("roomId", r.roomId, 0);
    f.Text("name", r.name);
    f.Int("gameId", r.gameId);
    f.Text("gameKey", r.gameKey);
    f.Text("gameName", r.gameName);
    f.Int("roomType", r.roomType, 0, 2);
    f.Int("matchType", r.matchType);
    f.Int("tally", r.tally);
    f.Text("ratio", r.ratio);
    f.Text("needGold", r.needGold);
    // Tables and players must be read before the locked tables and bots below, which take their
    // limits from them. The order of keys in the JSON does not matter, as each is looked up by
    // name.
    f.Int("tables", r.tables, 0, 100);
    f.Int("players", r.players, 0, 16);
    f.Int("total", r.total);
    f.Int("online", r.online);
    f.Int("baseStake", r.baseStake);
    f.Text("expTerm", r.expTerm);
    f.Text("expReward", r.expReward);
    f.Text("matchLink", r.matchLink);
    f.Text("welcome", r.welcome);
    f.Array("locked", 100, [&](const QJsonValue& e, const std::string& p) {
        Fields t(e, p, error);
        LockedTable locked;
        // In a room with 0 tables the range is empty, so any table number given here is a fault.
        t.Int("table", locked.table, 0, r.tables - 1);
        t.Text("password", locked.password, 32);
        t.Done();
        r.locked.push_back(locked);
    });
    f.Array("bots", 1000,
            [&](const QJsonValue& e, const std::string& p) { ReadBot(e, p, error, r, r.bots); });
    f.Array("matches", 50, [&](const QJsonValue& e, const std::string& p) {
        Fields m(e, p, error);
        MatchEntry match;
        m.Int("roomId", match.roomId, 1);
        m.Int("status", match.status, -32768, 32767);
        m.Int("signups", match.signups);
        m.Int("online", match.online);
        m.Int("leftTime", match.leftTime);
        m.Int("startTime", match.startTime);
        m.Int("show", match.show);
        m.Bool("signedUp", match.signedUp);
        m.Done();
        r.matches.push_back(match);
    });
    f.Done();
    // These checks need the final room type, so they follow all reads. The type defaults to 2, so
    // a room that leaves it out must have a room id above 0; type 0 needs an item id instead.
    if (!f.Failed() && r.roomType == 0 && r.itemId <= 0) f.Fail("itemId", "a match item needs one");
    if (!f.Failed() && r.roomType != 0 && r.roomId <= 0) f.Fail("roomId", "a room needs one");
    if (!f.Failed() && r.roomType != 0 && !r.matches.empty()) {
        f.Fail("matches", "only a match item (room type 0) has matches");
    }
    out.push_back(std::move(r));
}

void ReadClass(const QJsonValue& v, const std::string& path, std::string& error,
               std::vector<GameClass>& out) {
    Fields f(v, path, error);
    GameClass c;
    f.Int("id", c.id);
    f.Int("type", c.type);
    f.Text("name", c.name);
    f.Text("pic", c.pic);
    f.Text("ruleLink", c.ruleLink);
    f.Array("rooms", 99,
            [&](const QJsonValue& e, const std::string& p) { ReadRoom(e, p, error, c.rooms); });
    f.Done();
    out.push_back(std::move(c));
}

void ReadGoods(const QJsonValue& v, const std::string& path, std::string& error,
               std::vector<Goods>& out) {
    Fields f(v, path, error);
    Goods g;
    f.Int("id", g.id);
    f.Text("name", g.name);
    f.Int("type", g.type);
    f.Int("priceType", g.priceType);
    f.Int("price", g.price);
    f.Int("discount", g.discount);
    f.Int("propId", g.propId);
    f.Text("cover", g.cover);
    // A mask of three bits, so 0 to 7 covers all mixes: 3 is bank and bag, 6 is bag and mail.
    f.Int("places", g.places, 0, 7);
    f.Done();
    out.push_back(std::move(g));
}

void ReadTaskDef(const QJsonValue& v, const std::string& path, std::string& error,
                 std::vector<TaskDef>& out) {
    Fields f(v, path, error);
    TaskDef t;
    f.Int("id", t.id);
    f.Text("name", t.name);
    f.Int("type", t.type);
    f.Bool("showLeftTime", t.showLeftTime);
    f.Int("total", t.total);
    f.Text("dsp", t.dsp);
    f.Text("rewards", t.rewards);
    f.Done();
    out.push_back(std::move(t));
}

void ReadModule(const QJsonValue& v, const std::string& path, std::string& error,
                std::vector<Module>& out) {
    Fields f(v, path, error);
    Module m;
    f.Text("key", m.key);
    if (!f.Failed() && m.key.empty()) f.Fail("key", "a module key is wanted");
    f.Text("name", m.name);
    f.Text("type", m.type);
    f.Text("desc", m.desc);
    f.Text("localPath", m.localPath);
    f.Text("netPath", m.netPath);
    f.Text("tempPath", m.tempPath);
    f.Text("version", m.version);
    f.Text("checksum", m.checksum);
    f.Done();
    out.push_back(std::move(m));
}

// Reads the root object. Each key is optional, so an empty object gives a world of defaults.
void ReadTop(const QJsonValue& v, std::string& error, World& w) {
    Fields f(v, "world", error);
    f.Int("areaId", w.areaId);
    f.Text("version", w.version);
    {
        const QJsonValue config = f.Object("config");
        if (!config.isUndefined() && !f.Failed()) {
            Fields c(config, f.Path("config"), error);
            // The JSON keys here are all lower case and differ from the member names, and Done
            // refuses any other spelling.
            c.Int("loglevel", w.config.logLevel);
            c.Int("clientcnt", w.config.clientCnt);
            c.Int("connectcnt", w.config.connectCnt);
            c.Int("chatspace", w.config.chatSpace);
            c.Int("refreshspace", w.config.refreshSpace);
            c.Text("windowtext", w.config.windowText);
            c.Int("openbigwheel", w.config.openBigWheel);
            c.Done();
        }
    }
    // Counts the entries stored, as the lambda is not given an index. The limits of 6 and 2 passed
    // to Array match the sizes of the two arrays and keep n inside them; n must go back to 0
    // between the two. A shorter list leaves the remaining places at 0.
    size_t n = 0;
    f.Array("bankTransfer", 6, [&](const QJsonValue& e, const std::string&) {
        if (!e.isDouble()) return f.Fail("bankTransfer", "integers are wanted");
        w.bankTransfer[n++] = e.toInt();
    });
    n = 0;
    f.Array("allowance", 2, [&](const QJsonValue& e, const std::string&) {
        if (!e.isDouble()) return f.Fail("allowance", "integers are wanted");
        w.allowance[n++] = e.toInt();
    });
    f.Int("totalOnline", w.totalOnline);
    f.Bool("signUpAsksNetType", w.signUpAsksNetType);
    f.Array("accounts", 1000, [&](const QJsonValue& e, const std::string& p) {
        ReadAccount(e, p, error, w.accounts);
    });
    f.Array("classes", 99,
            [&](const QJsonValue& e, const std::string& p) { ReadClass(e, p, error, w.classes); });
    f.Array("goods", 999,
            [&](const QJsonValue& e, const std::string& p) { ReadGoods(e, p, error, w.goods); });
    f.Array("taskDefs", 999, [&](const QJsonValue& e, const std::string& p) {
        ReadTaskDef(e, p, error, w.taskDefs);
    });
    f.Array("modules", 999,
            [&](const QJsonValue& e, const std::string& p) { ReadModule(e, p, error, w.modules); });
    {
        const QJsonValue greeting = f.Object("greeting");
        if (!greeting.isUndefined() && !f.Failed()) {
            Fields g(greeting, f.Path("greeting"), error);
            g.Int("kind", w.greeting.kind);
            // The limits of 23 and 1024 bytes are one less than the widths s24 and s1025 that the
            // request table gives the sender and text of MSGGSCHAT.
            g.Text("sender", w.greeting.sender, 23);
            g.Text("text", w.greeting.text, 1024);
            g.Done();
        }
    }
    f.Array("props", 999, [&](const QJsonValue& e, const std::string& p) {
        Fields t(e, p, error);
        PropDef prop;
        t.Int("id", prop.id, 1);
        t.Int("type", prop.type);
        t.Text("name", prop.name);
        t.Text("use", prop.use);
        t.Text("dsp", prop.dsp);
        t.Done();
        w.props.push_back(std::move(prop));
    });
    f.Array("cards", 100, [&](const QJsonValue& e, const std::string& p) {
        Fields t(e, p, error);
        Card card;
        t.Text("password", card.password, 32);
        t.Digest("digest", card.digest, true);
        t.Text("text", card.text, 254);
        t.Done();
        w.cards.push_back(std::move(card));
    });
    f.Int("allowanceGrant", w.allowanceGrant, 0);
    f.Int("giftBag", w.giftBag, 0);
    f.Array("wheelPrizes", 100, [&](const QJsonValue& e, const std::string& p) {
        if (!e.isDouble() || e.toDouble() != std::floor(e.toDouble())) {
            // Written straight to the shared text because p already names the entry, as in
            // "world.wheelPrizes[2]"; f.Fail would name only the root. The test for an empty text
            // keeps the rule that the first fault stays.
            if (error.empty()) error = p + ": an integer is wanted";
            return;
        }
        w.wheelPrizes.push_back(e.toInt());
    });
    {
        const QJsonValue reward = f.Object("rewardMail");
        if (!reward.isUndefined() && !f.Failed()) {
            // ReadMail appends to a vector, so a temporary one takes the entry before it is copied
            // to its single place.
            std::vector<MailEntry> one;
            ReadMail(reward, f.Path("rewardMail"), error, one);
            if (!one.empty()) w.rewardMail = one.front();
        }
    }
    f.Array("startCommands", 100, [&](const QJsonValue& e, const std::string& p) {
        // The same 8000 bytes that the request table allows for a block of game data.
        if (!e.isString() || GbkLength(e.toString().toStdString()) > 8000) {
            if (error.empty()) error = p + ": a text of at most 8000 GBK bytes is wanted";
            return;
        }
        w.startCommands.push_back(e.toString().toStdString());
    });
    f.Done();
}

// Names and numbers that identify something must do so once.
void CheckUnique(const World& w, std::string& error) {
    std::set<std::string> accounts;
    // Shared by accounts and bots: a bot may not have an account's number, nor appear in two
    // rooms.
    std::set<int> users;
    std::set<int> rooms;
    std::set<int> items;
    auto fail = [&](const std::string& why) {
        if (error.empty()) error = "world: " + why;
    };
    for (const Account& a : w.accounts) {
        if (!accounts.insert(a.account).second) fail("account " + a.account + " twice");
        if (!users.insert(a.userNumber).second) {
            fail("user number " + std::to_string(a.userNumber) + " twice");
        }
    }
    for (const GameClass& c : w.classes) {
        for (const Room& r : c.rooms) {
            for (const Bot& b : r.bots) {
                if (!users.insert(b.userNumber).second) {
                    fail("user number " + std::to_string(b.userNumber) + " twice");
                }
            }
            // The room type decides which id counts. A match item gives its item id to one set and
            // the room ids of its matches to the other, which ordinary rooms share, because
            // FindRoom searches both by one number. Item 5 and room 5 can stand side by side; a
            // match and a room both numbered 5 cannot.
            if (r.roomType == 0) {
                if (!items.insert(r.itemId).second) {
                    fail("match item " + std::to_string(r.itemId) + " twice");
                }
                for (const MatchEntry& m : r.matches) {
                    if (!rooms.insert(m.roomId).second) {
                        fail("room id " + std::to_string(m.roomId) + " twice");
                    }
                }
            } else if (!rooms.insert(r.roomId).second) {
                fail("room id " + std::to_string(r.roomId) + " twice");
            }
        }
    }
}

}  // namespace

// Compares byte for byte, so case matters. Like the lookups below, it returns a pointer into the
// world's own vectors, which is lost when they change or the world goes away.
const Account* World::FindAccount(std::string_view account) const {
    for (const Account& a : accounts) {
        if (a.account == account) return &a;
    }
    return nullptr;
}

// Searches accounts only; the number of a bot gives null.
const Account* World::FindUser(int userNumber) const {
    for (const Account& a : accounts) {
        if (a.userNumber == userNumber) return &a;
    }
    return nullptr;
}

const Room* World::FindRoom(int roomId) const {
    for (const GameClass& c : classes) {
        for (const Room& r : c.rooms) {
            if (r.roomType != 0 && r.roomId == roomId) return &r;
            if (r.roomType == 0) {
                // For a match the result is the match item that holds it, so the returned room's
                // own roomId need not be the one asked for. The caller has to look in matches for
                // the match itself.
                for (const MatchEntry& m : r.matches) {
                    if (m.roomId == roomId) return &r;
                }
            }
        }
    }
    return nullptr;
}

const Room* World::FindMatchItem(int itemId) const {
    for (const GameClass& c : classes) {
        for (const Room& r : c.rooms) {
            // The type is tested as well, since an ordinary room may carry the same item id;
            // CheckUnique compares item ids among match items only.
            if (r.roomType == 0 && r.itemId == itemId) return &r;
        }
    }
    return nullptr;
}

bool LoadWorld(std::string_view json, World& out, std::string& error) {
    // The readers take a non-empty text as a fault already met, so an old message left here would
    // make them skip everything.
    error.clear();
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = "world: " + parse.errorString().toStdString() + " at offset " +
                std::to_string(parse.offset);
        return false;
    }
    World world;
    // A valid document whose root is an array is passed on as a null value, which ends as "world:
    // not an object".
    ReadTop(document.isObject() ? QJsonValue(document.object()) : QJsonValue(), error, world);
    if (error.empty()) CheckUnique(world, error);
    if (!error.empty()) return false;
    // The only place that touches out, reached after all checks, so a failed load leaves the
    // caller's world as it was.
    out = std::move(world);
    return true;
}

std::string_view DefaultWorldJson() {
    // Static, so the view returned stays good for the whole run of the program.
    static const char kJson[] =
#include "WorldJson.inc"
        ;
    // One less than the array's size, to leave out the closing zero byte, which would not be valid
    // JSON.
    return std::string_view(kJson, sizeof(kJson) - 1);
}

// Parses the built-in text anew on each call and returns a separate world, so a caller may change
// its own freely. If the text did not load, the result would be a World with its member defaults.
World DefaultWorld() {
    World world;
    std::string error;
    LoadWorld(DefaultWorldJson(), world, error);
    return world;
}

}  // namespace Peer
