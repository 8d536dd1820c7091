/*
 * Locates an account's settings file and creates it on first use. PrepareUserSet builds the path,
 * makes the folder and writes the defaults through WriteIniEntries when the file is missing; its
 * result carries a path only if each of these steps succeeded.
 */
#include "data/UserSet.h"

#include "base/LogThread.h"
#include "data/SafeFileName.h"
#include "util/Path.h"

const std::vector<IniEntry>& UserSetDefaults() {
    static const std::vector<IniEntry> kDefaults = {
        {"set", "sound", "1"},         {"set", "music", "1"},        {"set", "volume", "50"},
        {"set", "watch", "0"},         {"set", "bubble", "1"},       {"set", "autosave", "1"},
        {"set", "savepath", ""},       {"set", "cutpath", ""},       {"roomset", "withvip", "0"},
        {"roomset", "psd", "0"},       {"roomset", "flagnet", "0"},  {"roomset", "password", ""},
        {"roomset", "net", "0"},       {"roomset", "flaggold", "0"}, {"roomset", "gold", "0"},
        {"roomset", "flagscore", "0"}, {"roomset", "score", "0"},    {"roomset", "sameip", "0"},
        {"roomset", "invite", "0"},
    };
    return kDefaults;
}

std::string UserSetPath(const std::string& programDir, const std::string& account) {
    const std::string name = SafeFileName(account);
    if (name.empty()) return {};
    return JoinPath(JoinPath(programDir, "UserSet"), name + ".ini");
}

UserSetFile PrepareUserSet(const std::string& programDir, const std::string& account) {
    UserSetFile file;
    const std::string path = UserSetPath(programDir, account);
    if (path.empty()) return file;
    if (!CreateDirectoryTree(JoinPath(programDir, "UserSet"))) {
        LogFormat(LOG_ERROR, "PrepareUserSet: cannot create the UserSet folder");
        return file;
    }
    // An existing file is not touched, so a key added to the defaults later does not appear in it.
    if (!FileExists(path)) {
        if (!WriteIniEntries(path, UserSetDefaults())) return file;
        file.firstUse = true;
    }
    // Set last: the early returns above leave path empty, which is how the caller learns of a
    // failure.
    file.path = path;
    return file;
}
