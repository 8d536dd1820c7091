#include "testing/peer/ConfigFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "util/CodePage.h"

#include "testing/ZipWriter.h"

namespace Peer {

namespace {

std::string Numbered(const char* format, size_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(n));
    return buffer;
}

// A Lua string literal of a text's GBK bytes. Escaping byte by byte keeps a GBK trail byte that
// happens to be '\' a backslash.
std::string LuaString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : Utf8ToAnsi(utf8)) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

class LuaTable {
  public:
    explicit LuaTable(std::string& out, int indent) : m_out(out), m_indent(indent) {}
    LuaTable& Int(const char* key, long long value) {
        Key(key) += std::to_string(value) + ",\n";
        return *this;
    }
    LuaTable& Text(const char* key, const std::string& value) {
        Key(key) += LuaString(value) + ",\n";
        return *this;
    }
    LuaTable& Bool(const char* key, bool value) {
        Key(key) += value ? "true,\n" : "false,\n";
        return *this;
    }

  private:
    std::string& Key(const char* key) {
        m_out.append(static_cast<size_t>(m_indent), ' ');
        return m_out += std::string(key) + " = ";
    }
    std::string& m_out;
    int m_indent;
};

std::string XmlAttribute(const std::string& utf8) {
    std::string out;
    for (char c : Utf8ToAnsi(utf8)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// An INI text of lines written as they stand, CRLF, GBK.
std::string Ini(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return Utf8ToAnsi(out);
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

std::string Address(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

}  // namespace

std::string ConfigIni(const World& w, const Endpoints& e) {
    const Config& c = w.config;
    return Ini({"[config]",
                "downlink=" + e.baseUrl,
                "standby=" + e.baseUrl,
                "loglevel=" + std::to_string(c.logLevel),
                "port=0",
                "clientcnt=" + std::to_string(c.clientCnt),
                "connectcnt=" + std::to_string(c.connectCnt),
                "areaid=" + std::to_string(w.areaId),
                "chatspace=" + std::to_string(c.chatSpace),
                "refreshspace=" + std::to_string(c.refreshSpace),
                "matchdsplink=" + e.baseUrl + "match/",
                "openbigwheel=" + std::to_string(c.openBigWheel),
                "[main]",
                "windowtext=" + c.windowText,
                "rechargelink=" + e.baseUrl + kServicePages[0],
                "[bank]",
                "findbankpsdlink=" + e.baseUrl + "findbankpsd.html",
                "[playerdata]",
                "usersafe=" + e.baseUrl + "usersafe.html",
                "[giftbag]",
                "giftbaglink_resource=" + e.baseUrl + kServicePages[1],
                "[getlow]",
                "getlowlink_resource=" + e.baseUrl + kServicePages[2]});
}

std::string SvrIni(const Endpoints& e) {
    return Ini({"[authsvr]", "adress=" + Address(e.auth), "[lobbysvr]", "lobbynum=1",
                "adress0=" + Address(e.lobby), "[signupsvr]", "adress=" + Address(e.signUp)});
}

std::string GameListLua(const World& w, const Endpoints& e) {
    std::string out = "version = " + LuaString(w.version) + "\n";
    out += "classnum = " + std::to_string(w.classes.size()) + "\n";
    for (size_t n = 0; n < w.classes.size(); ++n) {
        const GameClass& c = w.classes[n];
        out += Numbered("class%02d", n + 1) + " = {\n";
        LuaTable(out, 2)
            .Int("id", c.id)
            .Int("type", c.type)
            .Text("classname", c.name)
            .Text("pic", c.pic)
            .Text("rulelink", c.ruleLink)
            .Int("roomnum", static_cast<long long>(c.rooms.size()));
        for (size_t m = 0; m < c.rooms.size(); ++m) {
            const Room& r = c.rooms[m];
            out += "  " + Numbered("roominfo%02d", m + 1) + " = {\n";
            LuaTable(out, 4)
                .Int("itemid", r.itemId)
                .Int("roomid", r.roomId)
                .Text("roomname", r.name)
                .Int("gameid", r.gameId)
                .Text("gamekey", r.gameKey)
                .Text("gamename", r.gameName)
                .Int("roomtype", r.roomType)
                .Int("matchtype", r.matchType)
                .Int("tally", r.tally)
                .Text("ratio", r.ratio)
                .Text("needgold", r.needGold)
                .Int("tablenum", r.tables)
                .Int("playernum", r.players)
                .Int("total", r.total)
                .Text("expterm", r.expTerm)
                .Text("expreward", r.expReward)
                .Text("matchdetailedlink", r.matchLink)
                .Text("roomsvrip", "127.0.0.1")
                .Int("roomsvrport", e.game)
                .Text("welcome", r.welcome);
            out += "  },\n";
        }
        out += "}\n";
    }
    return out;
}

std::string ShopLua(const World& w) {
    std::string out = "goodsnum = " + std::to_string(w.goods.size()) + "\n";
    for (size_t n = 0; n < w.goods.size(); ++n) {
        const Goods& g = w.goods[n];
        out += Numbered("goodsinfo%03d", n + 1) + " = {\n";
        LuaTable t(out, 2);
        t.Int("id", g.id).Text("name", g.name).Int("type", g.type);
        if (g.priceType >= 0) t.Int("pricetype", g.priceType);
        t.Int("price", g.price).Int("discount", g.discount).Int("propid", g.propId);
        t.Text("cover", g.cover);
        out += "}\n";
    }
    return out;
}

std::string TaskLua(const World& w) {
    std::string out = "tasknum = " + std::to_string(w.taskDefs.size()) + "\n";
    for (size_t n = 0; n < w.taskDefs.size(); ++n) {
        const TaskDef& t = w.taskDefs[n];
        out += Numbered("taskinfo%03d", n + 1) + " = {\n";
        LuaTable(out, 2)
            .Int("id", t.id)
            .Text("name", t.name)
            .Int("type", t.type)
            .Bool("showlefttime", t.showLeftTime)
            .Int("total", t.total)
            .Text("dsp", t.dsp)
            .Text("rewards", t.rewards);
        out += "}\n";
    }
    return out;
}

std::string PropConfigLua(const World& w) {
    std::string out = "propnum = " + std::to_string(w.props.size()) + "\n";
    for (size_t n = 0; n < w.props.size(); ++n) {
        const PropDef& p = w.props[n];
        out += Numbered("propinfo%02d", n + 1) + " = {\n";
        LuaTable(out, 2)
            .Int("id", p.id)
            .Int("type", p.type)
            .Text("name", p.name)
            .Text("use", p.use)
            .Text("dsp", p.dsp);
        out += "}\n";
    }
    return out;
}

std::string ServicePage(const std::string& title) {
    return Utf8ToAnsi("<html><head><meta charset=\"gbk\"><title>" + title +
                      "</title></head><body><h3>" + title + "</h3></body></html>\r\n");
}

std::string VersionCombineXml(const World& w) {
    std::string out = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<versioncombine>\r\n";
    for (const Module& m : w.modules) {
        out += "  <module key=\"" + XmlAttribute(m.key) + "\" name=\"" + XmlAttribute(m.name) +
               "\" type=\"" + XmlAttribute(m.type) + "\" desc=\"" + XmlAttribute(m.desc) +
               "\" localpath=\"" + XmlAttribute(m.localPath) + "\" netpath=\"" +
               XmlAttribute(m.netPath) + "\" temppath=\"" + XmlAttribute(m.tempPath) +
               "\">\r\n    <versions version=\"" + XmlAttribute(m.version) + "\" checksum=\"" +
               XmlAttribute(m.checksum) + "\"/>\r\n  </module>\r\n";
    }
    return out + "</versioncombine>\r\n";
}

std::string VersionsDat(const World& w) {
    // The lobby package is installed at the game list's version, so no lobby update is due.
    auto version = [&](const Module& m) { return m.key == "Lobby" ? w.version : m.version; };
    std::string out = "[VERSIONS]\r\n";
    for (const Module& m : w.modules) out += m.key + "=" + version(m) + "\r\n";
    out += "[CHECKSUM]\r\n";
    for (const Module& m : w.modules) out += m.key + "=" + m.checksum + "\r\n";
    return Utf8ToAnsi(out);
}

bool WriteVersionCombineZip(const World& w, const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::filesystem::remove(path, ec);
    testzip::Writer zip(path);
    zip.Add("versioncombine.xml", VersionCombineXml(w));
    return zip.Close();
}

bool WriteHostFiles(const std::string& root, const World& w, const Endpoints& e) {
    const std::filesystem::path base(root);
    return WriteFile(base / "config.ini", ConfigIni(w, e)) &&
           WriteFile(base / "svr.ini", SvrIni(e)) &&
           WriteFile(base / "gamelist.lua", GameListLua(w, e)) &&
           WriteVersionCombineZip(w, (base / "Update" / "versioncombine.zip").string()) &&
           WriteFile(base / "shop.lua", ShopLua(w)) && WriteFile(base / "task.lua", TaskLua(w)) &&
           WriteFile(base / kServicePages[0], ServicePage("充值中心")) &&
           WriteFile(base / kServicePages[1], ServicePage("新手礼包")) &&
           WriteFile(base / kServicePages[2], ServicePage("低保说明"));
}

bool WriteHome(const std::string& dir, const World& w, const Endpoints& e) {
    const std::filesystem::path base(dir);
    return WriteFile(base / "config.ini", ConfigIni(w, e)) &&
           WriteFile(base / "config" / "versions.dat", VersionsDat(w)) &&
           WriteFile(base / "prop" / "config.lua", PropConfigLua(w));
}

}  // namespace Peer
