// The local platform's world reader on arbitrary text: it takes a world or names a fault, and a
// world it takes makes every configuration file without fault, and mail bodies that fit a frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/LinkFrame.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/ConfigFiles.h"
#include "testing/peer/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string json(reinterpret_cast<const char*>(data), size);
    Peer::World world;
    std::string error;
    if (!Peer::LoadWorld(json, world, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    const Peer::Endpoints endpoints{"http://127.0.0.1:1/", 2, 3, 4, 5};
    const size_t bytes = Peer::ConfigIni(world, endpoints).size() +
                         Peer::GameListLua(world, endpoints).size() + Peer::ShopLua(world).size() +
                         Peer::TaskLua(world).size() + Peer::VersionCombineXml(world).size() +
                         Peer::VersionsDat(world).size() + Peer::PropConfigLua(world).size();
    if (bytes == 0) std::abort();
    for (const Peer::GameClass& c : world.classes) {
        for (const Peer::Room& r : c.rooms) {
            if (r.roomType != 0 && world.FindRoom(r.roomId) != &r) std::abort();
            for (const Peer::Bot& b : r.bots) {
                if (b.table >= r.tables || b.seat >= r.players) std::abort();
            }
        }
    }
    // Every account's mails go out in bodies a frame can carry.
    for (const Peer::Account& a : world.accounts) {
        for (const std::string& body : Peer::MailListBodies(world.areaId, a)) {
            if (body.size() > static_cast<size_t>(MAX_LINK_BODY)) std::abort();
        }
    }
    return 0;
}
