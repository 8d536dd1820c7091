/*
 * Turns a World and the servers' ports into the files of a configuration host and of a program
 * directory. Builders such as ConfigIni and GameListLua only return a file's bytes, already in
 * GBK, while the Write functions put them on disk. ConfigIni serves both WriteHostFiles and
 * WriteHome, so equal arguments give both places the same config.ini. The Write functions stop at
 * the first failure they meet and leave what was written before it. The World is only read, and
 * the numbers and names in one file must agree with those in the others.
 */
#include "testing/peer/ConfigFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "testing/UpdateModule.h"
#include "testing/ZipWriter.h"
#include "util/CodePage.h"

namespace Peer {

namespace {

// The format must take exactly one int. Its width is a minimum, so "class%02d" gives class01 for 1
// and class100 for 100. snprintf cuts a result longer than 31 characters.
std::string Numbered(const char* format, size_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(n));
    return buffer;
}

// A Lua string literal of a text's GBK bytes. Escaping byte by byte keeps a GBK trail byte that
// happens to be '\' a backslash.
std::string LuaString(const std::string& utf8) {
    std::string out = "\"";
    // The bytes are taken as unsigned because a GBK byte above 0x7F would be negative as a signed
    // char and pass for a control character below.
    for (unsigned char c : Utf8ToAnsi(utf8)) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            // Lua reads up to three decimal digits after a backslash, so all three are written: a
            // newline followed by the digit 1 becomes \0101, where \101 would be read as one
            // character. The buffer needs five bytes, the end mark included.
            std::snprintf(escape, sizeof escape, "\\%03u", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Appends "key = value," lines to the caller's string, which it holds by reference and which must
// outlive it. The braces around the lines are the caller's job, and this lets a caller write
// nested tables between the fields and the closing brace.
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
    // Writes the indent and the key, then returns the output string itself, so that the caller's
    // += puts the value right behind them.
    std::string& Key(const char* key) {
        m_out.append(static_cast<size_t>(m_indent), ' ');
        return m_out += std::string(key) + " = ";
    }
    std::string& m_out;
    int m_indent;
};

std::string XmlAttribute(const std::string& utf8) {
    std::string out;
    // Replacing single bytes cannot split a GBK character: the four characters escaped here lie
    // below 0x40, where GBK's second bytes begin. The apostrophe may stay, as VersionCombineXml
    // puts its attributes in double quotes.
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
std::string Ini(const std::vector<std::string>& lines) {
    // The lines are joined first and converted once, so callers pass UTF-8; text that is already
    // GBK must not come through here.
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return Utf8ToAnsi(out);
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    // The error is not looked at, because a folder that could not be made shows up when the file
    // in it fails to open.
    std::filesystem::create_directories(path.parent_path(), ec);
    // Binary mode keeps the CRLF and GBK bytes as they are on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the fail() below also sees an error that comes up only in the
    // last write, such as a full disk.
    out.close();
    return !out.fail();
}

std::string Address(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

bool WriteMatchBanners(const std::filesystem::path& base, const World& w);

}  // namespace

// e.baseUrl must end with a slash, since "match/" and the page files are appended to it directly.
std::string ConfigIni(const World& w, const Endpoints& e) {
    const Config& c = w.config;
    std::vector<std::string> lines = {"[config]",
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
                                      "windowtext=" + c.windowText};
    // Each page's key in its section, the sections in the order of the table.
    std::string section = "main";
    for (const HostPage& page : kHostPages) {
        // A header is written only where the section changes: the second login page adds none. The
        // pages of one section must therefore stand together in kHostPages, or its header would
        // appear twice.
        if (page.section != section) {
            section = page.section;
            lines.push_back("[" + section + "]");
        }
        lines.push_back(std::string(page.key) + "=" + e.baseUrl + page.file);
    }
    return Ini(lines);
}

// The game server's port is not listed here; GameListLua gives it to each room as roomsvrport.
std::string SvrIni(const Endpoints& e) {
    return Ini({"[authsvr]", "adress=" + Address(e.auth), "[lobbysvr]", "lobbynum=1",
                "adress0=" + Address(e.lobby), "[signupsvr]", "adress=" + Address(e.signUp)});
}

std::string GameListLua(const World& w, const Endpoints& e) {
    std::string out = "version = " + LuaString(w.version) + "\n";
    out += "classnum = " + std::to_string(w.classes.size()) + "\n";
    // The tables are numbered from 1 while the vectors count from 0, and classnum must equal the
    // number of tables written. The third room of the second class becomes roominfo03 inside
    // class02.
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
        // The rooms are written before the class's closing brace, which makes them fields of its
        // table. Their closing brace needs the comma that the top-level one does without.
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
        // Named, unlike the temporaries elsewhere, because the chain is broken by a field that may
        // be left out.
        LuaTable t(out, 2);
        t.Int("id", g.id).Text("name", g.name).Int("type", g.type);
        // A negative price type leaves the key out altogether, so that a reader finds no value
        // instead of -1.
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
        // Three digits here and for goods, but two for classes, rooms and props: the first task is
        // taskinfo001, the first prop propinfo01.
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

// Puts a PNG together by hand: signature, header chunk, one chunk of zlib-packed rows and an empty
// end chunk. Returns an empty string if packing fails, which callers must check before writing it.
std::string SolidPng(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    auto be32 = [](std::string& out, uint32_t v) {
        // Most significant byte first, as PNG wants its integers: 300 becomes 00 00 01 2C.
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        // The length counts the data alone, while the checksum below covers the four type letters
        // as well, hence the joined string typed.
        be32(out, static_cast<uint32_t>(data.size()));
        const std::string typed = std::string(type, 4) + data;
        out += typed;
        be32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
    };
    std::string header;
    be32(header, static_cast<uint32_t>(width));
    be32(header, static_cast<uint32_t>(height));
    // The explicit length is needed because the zero bytes would otherwise end the literal early.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // Each row begins with its filter byte, so it takes 1 + 3 * width bytes. A picture of 300
        // x 200 has 901 * 200 = 180200 bytes before packing.
        rows += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            rows += static_cast<char>(red);
            rows += static_cast<char>(green);
            rows += static_cast<char>(blue);
        }
    }
    // packedSize goes into compress as the room available and comes back as the bytes used.
    // compressBound gives the worst case, and the resize below drops the unused tail.
    uLongf packedSize = compressBound(rows.size());
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                 reinterpret_cast<const Bytef*>(rows.data()), rows.size()) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

std::string ServicePage(const std::string& title) {
    // The page is converted as a whole, so its bytes match the gbk charset that it declares.
    return Utf8ToAnsi("<html><head><meta charset=\"gbk\"><title>" + title +
                      "</title></head><body><h3>" + title + "</h3></body></html>\r\n");
}

std::string VersionCombineXml(const World& w) {
    std::string out = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<versioncombine>\r\n";
    for (const Module& m : w.modules) {
        // XmlAttribute already returns GBK and the markup around it is ASCII, which GBK leaves
        // unchanged. Converting the finished text again would garble the names.
        out += "  <module key=\"" + XmlAttribute(m.key) + "\" name=\"" + XmlAttribute(m.name) +
               "\" type=\"" + XmlAttribute(m.type) + "\" desc=\"" + XmlAttribute(m.desc) +
               "\" localpath=\"" + XmlAttribute(m.localPath) + "\" netpath=\"" +
               XmlAttribute(m.netPath) + "\" temppath=\"" + XmlAttribute(m.tempPath) +
               "\">\r\n    <versions version=\"" + XmlAttribute(m.version) + "\" checksum=\"" +
               XmlAttribute(m.checksum) + "\"/>\r\n  </module>\r\n";
    }
    return out + "</versioncombine>\r\n";
}

std::string VersionsDat(const World& w, const std::vector<std::string>& outdated) {
    // Compares keys exactly; a key in outdated that matches no module has no effect.
    auto isOutdated = [&](const Module& m) {
        return std::find(outdated.begin(), outdated.end(), m.key) != outdated.end();
    };
    // The lobby package is installed at the game list's version, so no lobby update is due.
    auto version = [&](const Module& m) {
        // This test comes before the lobby's case, so an outdated "Lobby" gets kOutdatedVersion
        // too. Otherwise, with a world version of 2.0 and a catalogue version of 1.5, the lobby is
        // written as 2.0.
        if (isOutdated(m)) return std::string(kOutdatedVersion);
        return m.key == "Lobby" ? w.version : m.version;
    };
    auto checksum = [&](const Module& m) {
        return isOutdated(m) ? std::string(32, '0') : m.checksum;
    };
    std::string out = "[VERSIONS]\r\n";
    for (const Module& m : w.modules) out += m.key + "=" + version(m) + "\r\n";
    out += "[CHECKSUM]\r\n";
    for (const Module& m : w.modules) out += m.key + "=" + checksum(m) + "\r\n";
    return Utf8ToAnsi(out);
}

bool WriteVersionCombineZip(const World& w, const std::string& path) {
    std::error_code ec;
    // The folder has to exist first, as minizip creates the archive file but not the directories
    // above it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::filesystem::remove(path, ec);
    testzip::Writer zip(path);
    zip.Add("versioncombine.xml", VersionCombineXml(w));
    // An explicit Close finishes the archive and hands back its result, which would be lost in the
    // destructor.
    return zip.Close();
}

namespace {

bool WritePages(const std::filesystem::path& base) {
    for (const HostPage& page : kHostPages) {
        if (!WriteFile(base / page.file, ServicePage(page.title))) return false;
    }
    return true;
}

// A banner per match item under matchdsplink ("match/<item id>.png").
bool WriteMatchBanners(const std::filesystem::path& base, const World& w) {
    for (const GameClass& c : w.classes) {
        for (const Room& r : c.rooms) {
            // Only rooms of type 0 get a banner. The file is named by item id, so rooms that share
            // an item write the same picture to the same place.
            if (r.roomType != 0) continue;
            const std::string png = SolidPng(300, 200, 236, 180, 36);
            // The empty check runs first, so that a failed encoding is reported and not stored as
            // an empty file.
            if (png.empty() ||
                !WriteFile(base / "match" / (std::to_string(r.itemId) + ".png"), png)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool WriteHostFiles(const std::string& root, const World& w, const Endpoints& e) {
    const std::filesystem::path base(root);
    return WriteFile(base / "config.ini", ConfigIni(w, e)) &&
           WriteFile(base / "svr.ini", SvrIni(e)) &&
           WriteFile(base / "gamelist.lua", GameListLua(w, e)) &&
           WriteVersionCombineZip(w, (base / "Update" / "versioncombine.zip").string()) &&
           WriteFile(base / "shop.lua", ShopLua(w)) && WriteFile(base / "task.lua", TaskLua(w)) &&
           WritePages(base) && WriteMatchBanners(base, w);
}

// outdated affects versions.dat alone; the other two files come out the same whatever it holds.
bool WriteHome(const std::string& dir, const World& w, const Endpoints& e,
               const std::vector<std::string>& outdated) {
    const std::filesystem::path base(dir);
    return WriteFile(base / "config.ini", ConfigIni(w, e)) &&
           WriteFile(base / "config" / "versions.dat", VersionsDat(w, outdated)) &&
           WriteFile(base / "prop" / "config.lua", PropConfigLua(w));
}

// m.netPath must end with a slash when it is not empty, since the key is appended to it directly
// for the folder and for the host path.
bool WriteModuleUpdates(const std::string& root, const World& w, const std::string& modules,
                        std::vector<std::string>* archives) {
    namespace fs = std::filesystem;
    for (const Module& m : w.modules) {
        const fs::path source = fs::path(modules) / m.key;
        std::error_code ec;
        // Modules without a folder are passed over, not treated as errors. The empty key is tested
        // because joining it would yield the modules folder itself, and every module's files would
        // be taken as one.
        if (m.key.empty() || !fs::is_directory(source, ec)) continue;
        std::vector<Testing::ListedFile> files;
        for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const fs::path relative = it->path().lexically_relative(source);
            std::string folder;
            for (const fs::path& part : relative.parent_path()) folder += part.string() + "\\";
            std::ifstream in(it->path(), std::ios::binary);
            std::string content((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
            // The iterators read the stream's buffer without setting its flags, so an empty file
            // passes here while one that could not be opened does not.
            if (!in) return false;
            files.push_back({folder, relative.filename().string(), std::move(content)});
        }
        // The loop also ends when a step through the folder fails; this tells that from a normal
        // end, so that a partial list is not published.
        if (ec) return false;
        // One order whatever the folder's listing gives.
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return a.folder + a.name < b.folder + b.name;
        });
        // An empty result from WriteModule counts as failure.
        if (Testing::WriteModule((fs::path(root) / (m.netPath + m.key)).string(), m.key, files, {},
                                 true, m.version)
                .empty()) {
            return false;
        }
        for (const Testing::ListedFile& f : files) {
            // Paths are added only after the module is written, behind whatever the vector already
            // holds. Only the archive's own path is converted to GBK.
            if (archives)
                archives->push_back("/" + m.netPath + m.key + "/" +
                                    Utf8ToAnsi(Testing::ArchivePath(f)));
        }
    }
    return true;
}

}  // namespace Peer
