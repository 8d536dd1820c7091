// The lobby's records of the module catalogue: one module (UpdateModule), one module request
// with its required sub-modules (UpdateModuleTask) and what is reported per module when a request
// ends (UpdateModuleResult). A task is a value: copying it copies every module.
// Not thread safe; the lobby uses these on its user-interface thread.
#pragma once

#include <string>
#include <vector>

class VersionsFile;

struct CompatibleVersion {
    std::string version;
    std::string checksum;
};

// One module of the catalogue; texts in UTF-8.
struct UpdateModule {
    std::string key;
    std::string name;
    std::string type;
    std::string desc;
    std::string localpath;  // install folder prefix below the program folder
    std::string netpath;    // folder prefix on the download server
    std::string temppath;   // download folder prefix
    int needsUpdate = 0;
    int done = 0;
    int result = 3;  // 0 done, 1 failed, 2 cancelled, 3 no result yet
    std::string resultText;
    std::string version;
    std::string checksum;
    std::vector<CompatibleVersion> compatible;  // kept and copied, never used for a decision
};

struct UpdateModuleResult {
    std::string key;
    std::string name;
    std::string resultText;
    int result = 3;
};

class UpdateModuleTask {
  public:
    UpdateModuleTask() = default;
    UpdateModuleTask(UpdateModule main, std::vector<UpdateModule> subModules, int lowerCase);
    virtual ~UpdateModuleTask() = default;
    UpdateModuleTask(const UpdateModuleTask&) = default;
    UpdateModuleTask& operator=(const UpdateModuleTask&) = default;

    UpdateModule& Main() { return m_main; }
    const UpdateModule& Main() const { return m_main; }
    std::vector<UpdateModule>& SubModules() { return m_subModules; }
    const std::vector<UpdateModule>& SubModules() const { return m_subModules; }
    int LowerCase() const { return m_lowerCase; }

    // Sets needsUpdate of the main module and of every sub-module: 1 when force is non-zero,
    // otherwise 1 unless the installed checksum is exactly the catalogue's.
    void CheckNeedsUpdate(const VersionsFile& versions, int force);
    // Modules (main and sub-modules) with needsUpdate 1 and done 0.
    int PendingCount() const;
    bool HasPending() const { return PendingCount() > 0; }
    // The main module has the key, or a sub-module with needsUpdate 1 has it.
    bool ContainsKey(const std::string& key) const;
    // The first module of the key (main module first) gets done 1, the result and its text.
    void SetResult(const std::string& key, int result, const std::string& text);
    // Writes the catalogue version and checksum of the first module of the key.
    void WriteInstalled(VersionsFile& versions, const std::string& key) const;
    // Appends the main module's result, then each sub-module's, in order.
    void CollectResults(std::vector<UpdateModuleResult>& out) const;

    // Keys are equal when they are the same text (ASCII case aside with the lower-case flag);
    // an empty key equals nothing.
    bool SameKey(const std::string& a, const std::string& b) const;

  private:
    UpdateModule* FindModule(const std::string& key);
    const UpdateModule* FindModule(const std::string& key) const;

    UpdateModule m_main;
    std::vector<UpdateModule> m_subModules;  // in catalogue order
    int m_lowerCase = 0;
};
