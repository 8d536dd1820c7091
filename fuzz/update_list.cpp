// Arbitrary bytes as a task's update list (or, when they are a zip, as its archive), read and
// compared by a task's worker steps on this thread. Nothing may crash, the task must end with
// exactly one terminal event, the last, and no listed file may be taken from outside the
// installation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "updater/Core/FilePath.h"
#include "updater/Core/UpdateTask.h"

namespace fs = std::filesystem;

namespace {

// The program folder of every run, removed when the process ends.
const std::string& Home() {
    static const std::string* home = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-list-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        ::setenv("REFRESHKIT_HOME", pattern.c_str(), 1);
        fs::create_directories(pattern + "/Update/F");
        fs::create_directories(pattern + "/games/f/sub");
        std::ofstream(pattern + "/games/f/a.txt") << "a";
        std::atexit([] { RemoveDirectoryTree(Home()); });
        return new std::string(pattern);
    }();
    return *home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string home = Home();
    // A zip is the list's archive, as it comes from the server; anything else the document.
    const bool zipped =
        size >= 4 && std::string(reinterpret_cast<const char*>(data), 4) == "PK\x03\x04";
    const std::string name = zipped ? "F.xml.zip" : "F.xml";
    {
        std::ofstream list(home + "/Update/F/" + name, std::ios::binary | std::ios::trunc);
        list.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto task = std::make_shared<UpdateTask>(nullptr, 1);
    // Kind 0: read and compare only.
    task->Init("F", "F", 0, "Update/F/" + name, "Update/F/", "games\\f\\", "Update\\F\\", 0);
    task->Run();
    int terminals = 0;
    bool lastTerminal = false;
    for (UpdateEvent event; task->PopEvent(event);) {
        lastTerminal = IsTerminalTaskEvent(event.code);
        terminals += lastTerminal ? 1 : 0;
    }
    if (terminals != 1 || !lastTerminal) std::abort();
    // Each part of a listed path is one name (a nameless folder leaves an empty part).
    for (const UpdateFileEntry& entry : task->GetFilesToUpdate()) {
        if (!IsSingleName(entry.name)) std::abort();
        size_t start = 0;
        for (size_t end; (end = entry.folder.find('\\', start)) != std::string::npos;
             start = end + 1) {
            const std::string part = entry.folder.substr(start, end - start);
            if (!part.empty() && !IsSingleName(part)) std::abort();
        }
        if (start != entry.folder.size()) std::abort();
    }
    return 0;
}
