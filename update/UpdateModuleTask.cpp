/*
 * Carries one request from the check to the report: modules are marked against the installed
 * records, results are entered as they arrive, and all of them are collected at the end.
 * CheckNeedsUpdate has to run first, since PendingCount and ContainsKey read the marks it sets.
 * SetResult then takes a module out of the pending count. Lookups compare keys through SameKey, so
 * the lower-case flag applies to each of them.
 */
#include "update/UpdateModuleTask.h"

#include <utility>

#include "updater/Core/VersionsFile.h"

UpdateModuleTask::UpdateModuleTask(UpdateModule main, std::vector<UpdateModule> subModules,
                                   int lowerCase)
    : m_main(std::move(main)), m_subModules(std::move(subModules)), m_lowerCase(lowerCase) {}

bool UpdateModuleTask::SameKey(const std::string& a, const std::string& b) const {
    if (a.empty() || b.empty()) return false;
    if (!m_lowerCase) return a == b;
    return VersionsFile::LowerCaseKey(a) == VersionsFile::LowerCaseKey(b);
}

void UpdateModuleTask::CheckNeedsUpdate(const VersionsFile& versions, int force) {
    auto check = [&](UpdateModule& module) {
        if (force != 0) {
            module.needsUpdate = 1;
            return;
        }
        std::string version, checksum;
        versions.Read(module.key, version, checksum);
        // Only the checksum decides: a record of version 1 with checksum c1 is current for
        // catalogue version 2 with c1.
        module.needsUpdate = checksum == module.checksum ? 0 : 1;
    };
    check(m_main);
    for (UpdateModule& sub : m_subModules) check(sub);
}

int UpdateModuleTask::PendingCount() const {
    auto pending = [](const UpdateModule& m) { return m.needsUpdate == 1 && m.done == 0; };
    int count = pending(m_main) ? 1 : 0;
    for (const UpdateModule& sub : m_subModules) count += pending(sub) ? 1 : 0;
    return count;
}

bool UpdateModuleTask::ContainsKey(const std::string& key) const {
    if (SameKey(m_main.key, key)) return true;
    for (const UpdateModule& sub : m_subModules) {
        // A sub-module that is current does not count as part of the request here, though
        // FindModule still finds it.
        if (sub.needsUpdate == 1 && SameKey(sub.key, key)) return true;
    }
    return false;
}

UpdateModule* UpdateModuleTask::FindModule(const std::string& key) {
    return const_cast<UpdateModule*>(std::as_const(*this).FindModule(key));
}

const UpdateModule* UpdateModuleTask::FindModule(const std::string& key) const {
    if (SameKey(m_main.key, key)) return &m_main;
    for (const UpdateModule& sub : m_subModules) {
        if (SameKey(sub.key, key)) return &sub;
    }
    return nullptr;
}

void UpdateModuleTask::SetResult(const std::string& key, int result, const std::string& text) {
    UpdateModule* module = FindModule(key);
    if (module == nullptr) return;
    // Set for failures and cancellations too, so PendingCount can reach 0 even when nothing was
    // installed.
    module->done = 1;
    module->result = result;
    module->resultText = text;
}

void UpdateModuleTask::WriteInstalled(VersionsFile& versions, const std::string& key) const {
    const UpdateModule* module = FindModule(key);
    if (module == nullptr) return;
    // The record goes under the catalogue's spelling of the key, whatever case the caller used.
    versions.Write(module->key, module->version, module->checksum);
}

void UpdateModuleTask::CollectResults(std::vector<UpdateModuleResult>& out) const {
    auto add = [&](const UpdateModule& m) {
        out.push_back(UpdateModuleResult{m.key, m.name, m.resultText, m.result});
    };
    add(m_main);
    for (const UpdateModule& sub : m_subModules) add(sub);
}
