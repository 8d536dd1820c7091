#include "data/IniWriter.h"

#include <sys/stat.h>

#include "base/LogThread.h"
#include "updater/Core/IniFile.h"
#include "util/Path.h"

bool WriteIniEntries(const std::string& path, const std::vector<IniEntry>& entries) {
    CIniFile ini(path);
    struct stat st {};
    const bool present = ::stat(ToFsPath(path).c_str(), &st) == 0;
    // An empty file has nothing to keep; any other file that does not read would be lost.
    if (present && st.st_size > 0 && !ini.Load()) {
        LogFormat(LOG_ERROR, "WriteIniEntries: %s does not read as an INI file, left alone",
                  path.c_str());
        return false;
    }
    for (const IniEntry& entry : entries) ini.SetValue(entry.section, entry.key, entry.value);
    if (!ini.Save()) {
        LogFormat(LOG_ERROR, "WriteIniEntries: cannot write %s", path.c_str());
        return false;
    }
    return true;
}
