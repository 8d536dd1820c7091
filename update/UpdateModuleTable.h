// UpdateModuleTable: the module catalogue ("versioncombine.xml" inside "versioncombine.zip"),
// one UpdateModuleTask per module key, in key order. The updater proxy fills it once at start-up
// and hands out copies of its tasks; it never changes them.
// Not thread safe; the lobby's user-interface thread.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "update/UpdateModuleTask.h"

class UpdateModuleTable {
  public:
    explicit UpdateModuleTable(int lowerCase = 0) : m_lowerCase(lowerCase) {}
    virtual ~UpdateModuleTable() = default;

    // Reads the catalogue entry of the zip and parses it. 1 when it was read; 0 (with one log
    // line) for a missing or damaged archive or entry, an empty entry or a catalogue that does
    // not parse, and the table is then as it was.
    int LoadVersionCombine(const std::string& zipPath);
    // Parses a catalogue (GBK XML) in place of the table's modules. 0 when the text is not
    // well-formed XML or has no root element, and the table is then as it was; 1 otherwise,
    // also for a catalogue without modules. A module whose key, or a required module's key, is
    // no single file name (IsSingleName) is left out with a log line.
    int Parse(const char* xml, size_t length);

    // The table's task of the key, or null (always for an empty key).
    UpdateModuleTask* Find(const std::string& key);
    const UpdateModuleTask* Find(const std::string& key) const;

    // When set, keys are stored and looked up with ASCII letters in lower case. Set it before
    // loading.
    void SetLowerCase(int lowerCase) { m_lowerCase = lowerCase; }
    int LowerCase() const { return m_lowerCase; }

    size_t Count() const { return m_tasks.size(); }
    const std::map<std::string, std::unique_ptr<UpdateModuleTask>>& Tasks() const {
        return m_tasks;
    }

  private:
    std::string StoredKey(const std::string& key) const;

    std::map<std::string, std::unique_ptr<UpdateModuleTask>> m_tasks;
    int m_lowerCase;
};
