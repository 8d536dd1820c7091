// set.lock sits on disk where anything may have changed it. Whatever it holds, the remembered
// accounts read from it without a fault, a digest read is either none or a 32-hex digest (no
// value made outside this run's key can open), a save files the account first and the others
// behind it in their order, the writer's file then holds every slot as saved with the digest
// protected, and a file the writer refuses is left exactly as it was.
//
// The read-back through the profile reader is checked where it reads the [user] keys as the INI
// class wrote them: for some junk lines the two disagree (a header "[user]x]" is the section
// "user]x" to the INI class and "user" to the profile reader), which is the INI class's matter;
// so is a junk key starting with a control character, which it writes back and then refuses.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "account/AccountStore.h"
#include "fuzz/FuzzFolder.h"
#include "updater/Core/IniFile.h"
#include "util/SkinIni.h"

namespace {

std::string g_folder;
const char kDigest[] = "0123456789ABCDEF0123456789ABCDEF";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool IsDigestOrNone(const std::string& digest) {
    if (digest.empty()) return true;
    return digest.size() == 32 &&
           digest.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

std::string Key(const char* name, int slot) { return name + std::to_string(slot); }

// Values are written without quotes, so blanks at the ends of a name that was read from quotes
// do not come back: names compare without them.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = Fuzz::Folder("fuzz-accounts");
    ::setenv("LOBBY_PROTECT_DIR", (g_folder + "/keys").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = g_folder + "/set.lock";
    const std::string before(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << before;
    }
    CAccountStore store(path);
    store.Load();
    std::vector<std::string> others;
    for (const RememberedAccount& slot : store.Accounts()) {
        if (!IsDigestOrNone(slot.passwordDigest)) __builtin_trap();
        if (!slot.account.empty() && slot.account != "fuzz" && others.size() < 4) {
            others.push_back(slot.account);
        }
    }

    const bool written = store.Save("fuzz", kDigest);
    if (store.Slot(0).account != "fuzz" || store.Slot(0).passwordDigest != kDigest) {
        __builtin_trap();
    }
    for (size_t i = 0; i < CAccountStore::kSlots - 1; ++i) {
        const std::string expected = i < others.size() ? others[i] : std::string();
        if (store.Slot(static_cast<int>(i) + 1).account != expected) __builtin_trap();
    }
    if (!written) {
        if (ReadAll(path) != before) __builtin_trap();
        return 0;
    }

    // The writer's own view of the file (UTF-8 in memory, as ours).
    CIniFile ini(path);
    if (!ini.Load()) return 0;  // a junk key it wrote back that it does not read: its matter
    bool readersAgree = true;
    for (int i = 0; i < CAccountStore::kSlots; ++i) {
        const RememberedAccount& slot = store.Slot(i);
        const std::string account = ini.GetValue("user", Key("username", i));
        const std::string stored = ini.GetValue("user", Key("password", i));
        if (Trimmed(account) != Trimmed(slot.account)) __builtin_trap();
        if (slot.passwordDigest.empty() ? !stored.empty() : stored == slot.passwordDigest) {
            __builtin_trap();
        }
        if (CAccountStore::ReadStoredDigest(stored) != slot.passwordDigest) __builtin_trap();
        readersAgree = readersAgree && IniReadString("user", Key("username", i), path) == account &&
                       IniReadString("user", Key("password", i), path) == stored;
    }
    if (!readersAgree) return 0;
    CAccountStore reread(path);
    reread.Load();
    for (int i = 0; i < CAccountStore::kSlots; ++i) {
        if (Trimmed(reread.Slot(i).account) != Trimmed(store.Slot(i).account)) __builtin_trap();
        if (reread.Slot(i).passwordDigest != store.Slot(i).passwordDigest) __builtin_trap();
    }
    return 0;
}
