// A mail store lies on disk where anything may have changed it. Whatever its index and header
// files hold, the load ends without a fault in a list of unique ids, greatest first, each header
// with at most 3 attachment pairs (the others zero) and texts inside their fields; a header
// written back reads back equal, and a saved index loads the same list again.
//
// The input is written as mail.ini and as the header files 1.mail, 2.mail and -3.mail.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "data/MailInfo.h"
#include "fuzz/FuzzFolder.h"
#include "service/MailStore.h"
#include "util/CodePage.h"

namespace {

std::string g_program;

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void CheckList(const CMailStore& store) {
    const std::vector<MailEntry>& mails = store.Mails();
    for (size_t i = 0; i < mails.size(); ++i) {
        const MailInfo& h = mails[i].header;
        if (i > 0 && mails[i - 1].header.id <= h.id) __builtin_trap();
        if (h.itemCount < 0 || h.itemCount > MailInfo::kMaxItems) __builtin_trap();
        for (size_t k = static_cast<size_t>(h.itemCount); k < h.items.size(); ++k) {
            if (h.items[k] != MailItem{}) __builtin_trap();
        }
        if (GbkLength(h.title) > 32 || GbkLength(h.sender) > 21) __builtin_trap();
        if (h.param1 != 0 || h.param2 != 0) __builtin_trap();
        MailInfo back;
        const MailBytes bytes = EncodeMailInfo(h);
        if (!DecodeMailInfo(std::string(bytes.begin(), bytes.end()), back)) __builtin_trap();
        if (back != h) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_program = Fuzz::Folder("fuzz-mail") + "/";
    ::mkdir((g_program + "mail").c_str(), 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string store = g_program + "mail/fuzz/";
    ::mkdir(store.c_str(), 0755);
    for (const char* name : {"mail.ini", "1.mail", "2.mail", "-3.mail"}) Write(store + name, input);

    CMailStore first;
    first.LoadMailStore(g_program, "fuzz");
    CheckList(first);
    for (const MailEntry& entry : first.Mails()) first.WriteMailHeader(entry.header);
    first.SaveMailIndex();

    CMailStore again;
    again.LoadMailStore(g_program, "fuzz");
    if (again.Mails().size() != first.Mails().size()) __builtin_trap();
    for (size_t i = 0; i < first.Mails().size(); ++i) {
        if (again.Mails()[i].header != first.Mails()[i].header) __builtin_trap();
    }
    return 0;
}
