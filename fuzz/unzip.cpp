// Arbitrary bytes as a zip archive: open, walk the entries, read them and extract everything into
// a temporary folder. Nothing may crash, and nothing may be written beside the target folder.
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

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive = Fuzz::Folder("fuzz-unzip") + "/in.zip";
    const std::string out = Fuzz::Folder("fuzz-unzip") + "/box/out";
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
    // The box holds the target folder and nothing else.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Fuzz::Folder("fuzz-unzip") + "/box", ec)) {
        if (e.path().filename() != "out") std::abort();
    }
    RemoveDirectoryTree(Fuzz::Folder("fuzz-unzip") + "/box");
    return 0;
}
