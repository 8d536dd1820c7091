// Arbitrary bytes as a zip archive: open, walk the entries, read them and extract everything into
// a temporary folder. Nothing may crash, and nothing may be written beside the target folder,
// through a link that stands in it either.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "updater/Core/Unzipper.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive = Fuzz::Folder("fuzz-unzip") + "/in.zip";
    const std::string box = Fuzz::Folder("fuzz-unzip") + "/box";
    const std::string out = box + "/out";
    // A link that stands in the target already, out of it: nothing may go through.
    std::error_code made;
    fs::create_directories(box + "/elsewhere", made);
    fs::create_directories(out, made);
    fs::create_directory_symlink(box + "/elsewhere", out + "/link", made);
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CUnzipper unzip;
    if (unzip.Open(archive)) {
        const int count = unzip.EntryCount();
        ZipEntryInfo info;
        int seen = 0;
        for (bool ok = unzip.GotoFirstEntry(); ok && seen < 64; ok = unzip.NextEntry(), ++seen) {
            if (!unzip.GetEntryInfo(info)) break;
            if (unzip.OpenEntry()) {
                char buffer[4096];
                while (unzip.ReadEntry(buffer, sizeof buffer) > 0) {
                }
                unzip.CloseEntry();
            }
        }
        if (count > 0 && unzip.GotoFirstEntry() && unzip.GetEntryInfo(info)) {
            unzip.FindEntry(info.name, true);
        }
        unzip.ExtractAll(out.c_str(), false);
        unzip.Close();
    }
    // The box holds the target folder and the link's empty folder, nothing else.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(box, ec)) {
        if (e.path().filename() != "out" && e.path().filename() != "elsewhere") std::abort();
    }
    if (!fs::is_empty(box + "/elsewhere", ec)) std::abort();
    RemoveDirectoryTree(box);
    return 0;
}
