#include "data/Catalogues.h"

#include "base/LogThread.h"
#include "util/LuaWrapper.h"
#include "util/Path.h"
#include "util/StringUtil.h"

namespace {

// The most entries one catalogue file is read for. A count beyond any real catalogue (a junk
// "roomnum = 2000000000") would otherwise keep the start-up reading entries that are not there.
constexpr int kMaxEntries = 10000;

// The fields of one numbered entry ("class03", "class03.roominfo02"); a field the entry lacks
// reads as 0, false or empty.
class CEntry {
  public:
    CEntry(CLuaWrapper& lua, std::string prefix) : m_lua(lua), m_prefix(std::move(prefix)) {}

    // The fields, each as GetInt, GetBool or GetString of "<prefix>.<key>" would read it: a
    // record of many fields walks to its entry once, not once a field.
    void Read(std::span<const CLuaWrapper::Field> fields) const {
        for (const CLuaWrapper::Field& field : fields) {
            if (field.number != nullptr) *field.number = 0;
            if (field.flag != nullptr) *field.flag = false;
        }
        m_lua.GetFields(m_prefix, fields);
    }
    const std::string& Prefix() const { return m_prefix; }

  private:
    CLuaWrapper& m_lua;
    std::string m_prefix;
};

std::string Numbered(const char* format, int n) {
    std::string name;
    FormatString(name, format, n);
    return name;
}

// The count a catalogue gives, within the entry budget left.
int CountOf(CLuaWrapper& lua, const std::string& path, int budget, const char* reader) {
    int count = 0;
    lua.GetInt(path, count);
    if (count <= budget) return count;
    LogFormat(LOG_ERROR, "%s %s = %d, only %d entries are read", reader, path.c_str(), count,
              budget);
    return budget;
}

CLuaWrapper::Field Number(const char* key, int32_t& out) { return {key, &out}; }
CLuaWrapper::Field Flag(const char* key, bool& out) { return {key, nullptr, &out}; }
CLuaWrapper::Field Text(const char* key, std::string& out) { return {key, nullptr, nullptr, &out}; }

RoomInfo ReadRoom(const CEntry& e) {
    RoomInfo room;
    const CLuaWrapper::Field fields[] = {
        Number("itemid", room.itemid),
        Number("roomid", room.roomid),
        Text("roomname", room.roomname),
        Number("gameid", room.gameid),
        Text("gamekey", room.gamekey),
        Text("gamename", room.gamename),
        Number("roomtype", room.roomtype),
        Number("matchtype", room.matchtype),
        Number("tally", room.tally),
        Text("ratio", room.ratio),
        Text("needgold", room.needgold),
        Number("tablenum", room.tablenum),
        Number("playernum", room.playernum),
        Number("total", room.total),
        Text("expterm", room.expterm),
        Text("expreward", room.expreward),
        Text("matchdetailedlink", room.matchdetailedlink),
        Text("roomsvrip", room.roomsvrip),
        Number("roomsvrport", room.roomsvrport),
        Text("welcome", room.welcome),
    };
    e.Read(fields);
    return room;
}

// Runs a catalogue of one kind of numbered entries ("goodsinfo001" ...) and hands each entry to
// read, from 1 to the count. False when the file did not run.
template <typename Read>
bool ReadEntries(const std::string& path, const char* countKey, const char* format,
                 const char* reader, Read&& read) {
    CLuaWrapper lua;
    if (!lua.DoFile(path)) return false;
    const int count = CountOf(lua, countKey, kMaxEntries, reader);
    for (int n = 1; n <= count; ++n) read(CEntry(lua, Numbered(format, n)));
    return true;
}

}  // namespace

GameListResult ReadGameList(const std::string& path, const std::string& skinFolder,
                            CRoomStore& store, const HostLookup& lookup) {
    GameListResult result;
    CLuaWrapper lua;
    if (!lua.DoFile(path)) {
        LogFormat(LOG_ERROR, "CLobbyDlg::InitGameList 加载文件失败config = %s", path.c_str());
        return result;
    }
    result.ran = true;
    lua.GetString("version", result.version);

    // Read first, stored once the hosts are looked up.
    struct ReadClass {
        GameClassInfo info;
        std::vector<std::pair<int32_t, RoomInfo>> rooms;  // by key, in file order
    };
    std::vector<ReadClass> read;
    // Rooms of many classes usually share a few servers: each host is looked up once.
    std::map<std::string, std::string> addresses;
    std::vector<std::string> hosts;

    // Classes and rooms draw on one budget of entries.
    int budget = kMaxEntries;
    const int classes = CountOf(lua, "classnum", budget, "CLobbyDlg::InitGameList");
    for (int n = 1; n <= classes && budget > 0; ++n) {
        --budget;
        const CEntry entry(lua, Numbered("class%02d", n));
        ReadClass& cls = read.emplace_back();
        GameClassInfo& info = cls.info;
        const CLuaWrapper::Field fields[] = {
            Number("id", info.id),
            Number("type", info.type),
            Text("classname", info.classname),
            Text("pic", info.pic),
            Text("rulelink", info.rulelink),
        };
        entry.Read(fields);
        const int rooms =
            CountOf(lua, entry.Prefix() + ".roomnum", budget, "CLobbyDlg::InitGameList");
        for (int m = 1; m <= rooms; ++m) {
            --budget;
            RoomInfo room = ReadRoom(CEntry(lua, entry.Prefix() + Numbered(".roominfo%02d", m)));
            int32_t key = 0;
            if (room.roomtype == ROOMTYPE_MATCH) {
                key = room.itemid;
            } else if (room.roomtype == ROOMTYPE_NOTABLE || room.roomtype == ROOMTYPE_TABLE) {
                key = room.roomid;
            } else {
                continue;
            }
            // The game key names the game's folder under games\ (its module, skin and rules):
            // one that is no single name would reach outside it.
            if (!room.gamekey.empty() && !IsSingleName(room.gamekey)) {
                LogFormat(LOG_ERROR, "CLobbyDlg::InitGameList refused the gamekey %s of room %d",
                          room.gamekey.c_str(), key);
                continue;
            }
            if (addresses.try_emplace(room.roomsvrip, room.roomsvrip).second) {
                hosts.push_back(room.roomsvrip);
            }
            cls.rooms.emplace_back(key, std::move(room));
        }
        info.image = LoadClassPicture(skinFolder, info.pic);
    }

    if (lookup && !hosts.empty()) {
        const std::vector<std::string> dotted = lookup(hosts);
        for (size_t i = 0; i < hosts.size(); ++i) {
            addresses[hosts[i]] = i < dotted.size() ? dotted[i] : "";
        }
    }
    for (ReadClass& cls : read) {
        std::vector<int32_t> keys;
        for (auto& [key, room] : cls.rooms) {
            room.roomsvrip = addresses[room.roomsvrip];
            keys.push_back(key);
            store.AddRoomInfo(key, std::move(room));
        }
        store.SetGameClass(cls.info, std::move(keys));
    }
    return result;
}

bool ReadPropList(const std::string& path, std::map<int32_t, PropInfo>& items) {
    return ReadEntries(
        path, "propnum", "propinfo%02d", "CLobbyDlg::InitPropList", [&](const CEntry& entry) {
            PropInfo prop;
            const CLuaWrapper::Field fields[] = {
                Number("id", prop.id), Number("type", prop.type), Text("name", prop.name),
                Text("use", prop.use), Text("dsp", prop.dsp),
            };
            entry.Read(fields);
            items[prop.id] = prop;
        });
}

bool ReadShopList(const std::string& path, std::vector<GoodsInfo>& list,
                  std::map<int32_t, GoodsInfo>& byId) {
    return ReadEntries(path, "goodsnum", "goodsinfo%03d", "CLobbyDlg::InitShopList",
                       [&](const CEntry& entry) {
                           GoodsInfo goods;
                           const CLuaWrapper::Field fields[] = {
                               Number("id", goods.id),         Text("name", goods.name),
                               Number("type", goods.type),     Number("pricetype", goods.pricetype),
                               Number("price", goods.price),   Number("discount", goods.discount),
                               Number("propid", goods.propid), Text("cover", goods.cover),
                           };
                           entry.Read(fields);
                           list.push_back(goods);
                           byId[goods.id] = goods;
                       });
}

bool ReadTaskList(const std::string& path, std::map<int32_t, TaskInfo>& tasks) {
    return ReadEntries(path, "tasknum", "taskinfo%03d", "CLobbyDlg::InitTaskList",
                       [&](const CEntry& entry) {
                           TaskInfo task;
                           std::string rewards;
                           const CLuaWrapper::Field fields[] = {
                               Number("id", task.id),       Text("name", task.name),
                               Number("type", task.type),   Flag("showlefttime", task.showlefttime),
                               Number("total", task.total), Text("dsp", task.dsp),
                               Text("rewards", rewards),
                           };
                           entry.Read(fields);
                           task.rewards = ParseRewards(rewards);
                           tasks[task.id] = task;
                       });
}

std::map<int32_t, int32_t> ParseRewards(const std::string& text) {
    std::map<int32_t, int32_t> rewards;
    std::vector<std::string> pieces;
    std::vector<std::string> fields;
    SplitString(text, '\'', pieces);
    for (const std::string& piece : pieces) {
        if (SplitString(piece, ',', fields) != 2) continue;
        rewards[AtoiText(fields[0])] = AtoiText(fields[1]);
    }
    return rewards;
}
