// LocalPlatform: the local platform as a process of its own, for the demo and end-to-end tests.
//
//   LocalPlatform [--world <file.json>] [--home <program dir>] [--journal <file>] [--root <dir>]
//                 [--modules <dir>] [--module-pace <ms>] [--outdated <key>]... [--control]
//
// It starts the configuration host and the four servers on free loopback ports, writes the
// host's files (under --root, else a temporary folder removed at the end), with --modules the
// update of each catalogue module that has a folder <dir>/<key>/ of its files (each archive
// answered after --module-pace milliseconds, 0 by default), and with --home a
// program directory's config.ini and config/versions.dat (each --outdated module installed at
// an older version, so that the lobby updates it; "Lobby": the lobby's upgrade prompt), then
// writes its journal lines to --journal (else to standard output) until SIGTERM, SIGINT or
// SIGHUP. The READY line, which names the addresses, is always written to standard output too.
// With --control it reads a failure script from its standard input, one command a line
// (Control.h: refuse lobby, answer auth * none, host /svr.ini status 500, ...); a line that is
// no command is told on standard error.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/peer/Control.h"
#include "testing/peer/LocalPlatform.h"

namespace {

int Usage(const std::string& why) {
    std::cerr << "LocalPlatform: " << why << "\n"
              << "usage: LocalPlatform [--world <file.json>] [--home <dir>] [--journal <file>]"
                 " [--root <dir>] [--modules <dir>] [--module-pace <ms>] [--outdated <key>]..."
                 " [--control]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string worldFile, home, journal, root, modules, pace, key;
    std::vector<std::string> outdated;
    bool control = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--control") {
            control = true;
            continue;
        }
        std::string* value = arg == "--world"         ? &worldFile
                             : arg == "--home"        ? &home
                             : arg == "--journal"     ? &journal
                             : arg == "--root"        ? &root
                             : arg == "--modules"     ? &modules
                             : arg == "--module-pace" ? &pace
                             : arg == "--outdated"    ? &key
                                                      : nullptr;
        if (!value) return Usage("unknown argument " + arg);
        if (i + 1 >= argc) return Usage(arg + " needs a value");
        *value = argv[++i];
        if (value == &key) outdated.push_back(key);
    }

    int paceMs = 0;
    if (!pace.empty()) {
        char* end = nullptr;
        const long value = std::strtol(pace.c_str(), &end, 10);
        if (*end != '\0' || value < 0 || value > 60000) {
            return Usage("--module-pace needs milliseconds from 0 to 60000");
        }
        paceMs = static_cast<int>(value);
    }

    Peer::World world = Peer::DefaultWorld();
    if (!worldFile.empty()) {
        std::ifstream in(worldFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::string error;
        if (!in || !Peer::LoadWorld(text, world, error)) {
            std::cerr << "LocalPlatform: " << worldFile << ": "
                      << (error.empty() ? "cannot be read" : error) << "\n";
            return 2;
        }
    }

    // The signals are taken by sigwait below; every thread started from here on has them
    // blocked.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::FILE* out = stdout;
    if (!journal.empty()) {
        out = std::fopen(journal.c_str(), "w");
        if (!out) {
            std::cerr << "LocalPlatform: cannot write " << journal << "\n";
            return 1;
        }
    }
    Peer::CLocalPlatform platform(std::move(world));
    if (!modules.empty()) platform.ServeModules(modules, std::chrono::milliseconds(paceMs));
    if (!platform.Start(root)) {
        std::cerr << "LocalPlatform: the servers or the host's files could not be made\n";
        return 1;
    }
    if (!home.empty() && !platform.WriteHome(home, outdated)) {
        std::cerr << "LocalPlatform: cannot write the program directory " << home << "\n";
        return 1;
    }
    // The program directory is complete before anybody reads the READY line.
    platform.Journal().SetFile(out);
    if (out != stdout) {
        for (const Peer::JournalEntry& entry : platform.Journal().Entries()) {
            if (entry.name == "READY") std::printf("%s\n", Peer::FormatJournalLine(entry).c_str());
        }
        std::fflush(stdout);
    }

    if (control) {
        // Detached: it may block in a read when the signal comes, and ends with the process.
        std::thread([&platform] {
            Peer::CControl script(platform);
            std::string why;
            for (std::string line; std::getline(std::cin, line);) {
                if (line.empty() || line[0] == '#') continue;
                if (!script.Run(line, why)) std::cerr << "LocalPlatform: " << why << std::endl;
            }
        }).detach();
    }

    int signal = 0;
    sigwait(&stop, &signal);
    platform.Stop();
    platform.Journal().SetFile(nullptr);
    if (out != stdout) std::fclose(out);
    // The script's thread may still be in a call on the platform: end without destroying it.
    std::fflush(stdout);
    if (control) std::_Exit(0);
    return 0;
}
