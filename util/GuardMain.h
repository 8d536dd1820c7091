// The crash guard under which the application runs its main work: a crash (fatal signal or
// std::terminate) while Run is under way writes a dump named after the time into
// <program directory><dump folder>/<sub-folder>/, then goes on to end the process as it would.
#pragma once

#include <climits>
#include <string>

#include "platform/CrashHandler.h"

class QApplication;

class CGuardMain {
  public:
    virtual ~CGuardMain();
    // The guarded work.
    virtual int Run(QApplication* application) = 0;
    // Folder names below the program directory; set on the user-interface thread.
    virtual void SetDumpDir(const std::string& dir);
    virtual void SetSubDir(const std::string& dir);
    // The three below run inside the crash handler: async-signal-safe calls only.
    // Writes the dump of the crash into an open file.
    virtual bool DumpMiniDump(int fd, const Platform::CrashInfo* info);
    // Creates the file and writes the dump into it.
    virtual bool WriteDump(const char* path, const Platform::CrashInfo* info);
    // Makes the folders, names the file after the time and writes it; 0: the crash goes on.
    virtual int OnException(int code, const Platform::CrashInfo* info);

    // Runs Run with the crash handler installed; returns Run's result.
    int Execute(QApplication* application);

    // The dump's path: "<folder>/<year>.<month>.<day>_<hour>.<minute>.<second>.dmp", numbers
    // not zero-filled, a file name of at most 255 characters in a path that fits size bytes.
    // Returns false when it does not fit.
    static bool DumpFileName(char* out, std::size_t size, const char* folder,
                             const Platform::SafeTime& time);
    static constexpr std::size_t kMaxNameLength = 255;
    // The folder dumps go to now (filesystem form, no trailing '/'); empty when its path is too
    // long for a dump (logged once).
    const char* DumpFolder() const { return m_folder; }

  private:
    static void OnCrash(const Platform::CrashInfo& info, void* self);
    void UpdateFolder();

    std::string m_dumpDir;
    std::string m_subDir;
    // Prepared outside the handler, which cannot build strings.
    char m_folder[PATH_MAX] = {};
    char m_parent[PATH_MAX] = {};
};
