/*
 * Draws one lobby server's address text from the ini settings, and cuts such text into host and
 * port.
 */
#include "net/ServerAddress.h"

#include <vector>

#include "util/Random.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

bool SplitServerAddress(const std::string& text, ServerAddress& out) {
    std::vector<std::string> parts;
    if (SplitString(text, ':', parts) != 2) return false;
    out.host = parts[0];
    out.port = AtoiText(parts[1]);
    return true;
}

bool PickLobbyAddress(const std::string& svrIni, Utility::CRandom& random, std::string& adress) {
    const int count = IniReadInt("lobbysvr", "lobbynum", svrIni);
    // On failure adress keeps its old value.
    if (count <= 0) return false;
    const int index = random.Choose(count);
    adress = IniReadString("lobbysvr", "adress" + std::to_string(index), svrIni);
    return true;
}
