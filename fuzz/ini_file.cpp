// Arbitrary bytes as an INI file (config.ini, svr.ini, versions.dat, set.lock and UserSet files
// arrive over HTTP or lie in folders others write): load, read, change, save into a temporary
// folder and load what was saved. Nothing may crash, and what a load accepted must come back
// whole from its own save: a second save of the second load gives the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "updater/Core/IniFile.h"
#include "util/CodePage.h"

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Section and key names as the input writes them, so that the reads reach what was loaded.
void Names(const std::string& bytes, std::vector<std::string>& sections,
           std::vector<std::string>& keys) {
    sections = {"", "VERSION", "config"};
    keys = {"", "Update", "key"};
    size_t at = 0;
    for (int line = 0; line < 16 && at < bytes.size(); ++line) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string text = bytes.substr(at, end - at);
        at = end + 1;
        const size_t open = text.find('[');
        const size_t close = text.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            sections.push_back(AnsiToUtf8(text.substr(open + 1, close - open - 1)));
        }
        const size_t equals = text.find('=');
        if (equals != std::string::npos) keys.push_back(AnsiToUtf8(text.substr(0, equals)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = Fuzz::Folder("fuzz-ini") + "/in.ini";
    const std::string saved = Fuzz::Folder("fuzz-ini") + "/saved.ini";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    CIniFile first(in);
    const bool loaded = first.Load();
    std::vector<std::string> sections, keys;
    Names(bytes, sections, keys);
    for (const std::string& section : sections) {
        const int s = first.FindSection(section);
        (void)first.SectionComments(s);
        for (const std::string& key : keys) {
            (void)first.FindKey(s, key);
            (void)first.GetValue(section, key, "default");
            (void)first.GetValueI(section, key, -1);
        }
    }
    (void)first.HeaderComments();
    (void)first.FindKey(first.SectionCount(), "x");
    if (!loaded) return 0;

    // A change, then the round trip of what was accepted.
    first.SetValue("fuzz", "changed", "值 1");
    first.SetValueI("VERSION", "Update", 7);
    first.SetPath(saved);
    if (!first.Save()) std::abort();
    const std::string once = ReadAll(saved);

    CIniFile second(saved);
    if (!second.Load()) {
        std::fprintf(stderr, "the saved file does not load again\n");
        std::abort();
    }
    if (second.GetValue("fuzz", "changed") != "值 1" ||
        second.GetValueI("VERSION", "Update") != 7) {
        std::fprintf(stderr, "the change did not come back\n");
        std::abort();
    }
    if (second.SectionCount() != first.SectionCount() ||
        second.HeaderComments() != first.HeaderComments()) {
        std::fprintf(stderr, "sections or header comments changed in the round trip\n");
        std::abort();
    }
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            if (second.GetValue(section, key, "\x01") != first.GetValue(section, key, "\x01")) {
                std::fprintf(stderr, "a value changed in the round trip\n");
                std::abort();
            }
        }
    }
    const std::string again = Fuzz::Folder("fuzz-ini") + "/again.ini";
    second.SetPath(again);
    if (!second.Save() || ReadAll(again) != once) {
        std::fprintf(stderr, "the second save differs from the first\n");
        std::abort();
    }
    return 0;
}
