#include "update/UpdateModuleTable.h"

#include <tinyxml.h>

#include <utility>

#include "base/LogThread.h"
#include "updater/Core/Unzipper.h"
#include "updater/Core/VersionsFile.h"
#include "util/CodePage.h"
#include "util/Path.h"

namespace {

constexpr const char* kEntryName = "versioncombine.xml";
constexpr unsigned kChunk = 2048;
// A catalogue is a few kilobytes; an entry that inflates beyond this is refused rather than held.
constexpr size_t kMaxCatalogueBytes = 32u << 20;

std::string Attribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? AnsiToUtf8(value) : std::string();
}

UpdateModule ReadModule(const TiXmlElement* element) {
    UpdateModule module;
    module.key = Attribute(element, "key");
    module.name = Attribute(element, "name");
    module.type = Attribute(element, "type");
    module.desc = Attribute(element, "desc");
    module.localpath = Attribute(element, "localpath");
    module.netpath = Attribute(element, "netpath");
    module.temppath = Attribute(element, "temppath");
    if (const TiXmlElement* versions = element->FirstChildElement("versions")) {
        module.version = Attribute(versions, "version");
        module.checksum = Attribute(versions, "checksum");
        for (const TiXmlElement* c = versions->FirstChildElement("compatible"); c != nullptr;
             c = c->NextSiblingElement("compatible")) {
            module.compatible.push_back({Attribute(c, "version"), Attribute(c, "checksum")});
        }
    }
    return module;
}

}  // namespace

std::string UpdateModuleTable::StoredKey(const std::string& key) const {
    return m_lowerCase ? VersionsFile::LowerCaseKey(key) : key;
}

int UpdateModuleTable::LoadVersionCombine(const std::string& zipPath) {
    if (zipPath.empty() || !FileExists(zipPath)) {
        LogFormat(LOG_WARN, "UpdateModuleTable::LoadVersionCombine no archive %s", zipPath.c_str());
        return 0;
    }
    CUnzipper zip;
    if (!zip.Open(zipPath) || !zip.FindEntry(kEntryName, false) || !zip.OpenEntry()) {
        LogFormat(LOG_WARN, "UpdateModuleTable::LoadVersionCombine cannot open %s in %s",
                  kEntryName, zipPath.c_str());
        return 0;
    }
    std::string text;
    char chunk[kChunk];
    int got;
    while ((got = zip.ReadEntry(chunk, kChunk)) > 0 && text.size() <= kMaxCatalogueBytes) {
        text.append(chunk, static_cast<size_t>(got));
    }
    // A read error or a failed CRC is a damaged entry, not a shorter catalogue.
    const bool intact = zip.CloseEntry() && got == 0;
    if (!intact || text.size() > kMaxCatalogueBytes) {
        LogFormat(LOG_WARN, "UpdateModuleTable::LoadVersionCombine damaged or oversized %s in %s",
                  kEntryName, zipPath.c_str());
        return 0;
    }
    if (text.empty()) {
        LogFormat(LOG_WARN, "UpdateModuleTable::LoadVersionCombine empty %s", kEntryName);
        return 0;
    }
    if (Parse(text.data(), text.size()) == 0) {
        LogFormat(LOG_WARN, "UpdateModuleTable::LoadVersionCombine %s does not parse", kEntryName);
        return 0;
    }
    return 1;
}

int UpdateModuleTable::Parse(const char* xml, size_t length) {
    if (xml == nullptr) return 0;
    TiXmlDocument document;
    // TinyXML reads up to a NUL: a text with one inside is not a catalogue.
    const std::string text(xml, length);
    if (text.find('\0') != std::string::npos) return 0;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (document.Error()) return 0;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) return 0;

    // Filled apart, so that a catalogue that fails leaves the table as it was.
    std::map<std::string, std::unique_ptr<UpdateModuleTask>> tasks;
    // Comments and other nodes between modules are passed over, not taken as the list's end.
    for (const TiXmlElement* element = root->FirstChildElement("module"); element != nullptr;
         element = element->NextSiblingElement()) {
        UpdateModule main = ReadModule(element);
        std::vector<UpdateModule> subModules;
        if (const TiXmlElement* req = element->FirstChildElement("reqmodules")) {
            for (const TiXmlElement* sub = req->FirstChildElement("module"); sub != nullptr;
                 sub = sub->NextSiblingElement("module")) {
                subModules.push_back(ReadModule(sub));
            }
        }
        // A key becomes a file and folder name of the updater and the lobby (games\<key>\):
        // a module whose own key or a required one is no single name is refused whole.
        bool named = IsSingleName(main.key);
        for (const UpdateModule& sub : subModules) named = named && IsSingleName(sub.key);
        if (!named) {
            LogFormat(LOG_ERROR, "UpdateModuleTable::Parse refused the module key %s",
                      main.key.c_str());
            continue;
        }
        const std::string key = StoredKey(main.key);
        main.key = key;
        if (tasks.count(key) != 0) continue;  // the first entry of a key stays
        tasks.emplace(key, std::make_unique<UpdateModuleTask>(std::move(main),
                                                              std::move(subModules), m_lowerCase));
    }
    m_tasks.swap(tasks);
    return 1;
}

UpdateModuleTask* UpdateModuleTable::Find(const std::string& key) {
    return const_cast<UpdateModuleTask*>(std::as_const(*this).Find(key));
}

const UpdateModuleTask* UpdateModuleTable::Find(const std::string& key) const {
    if (key.empty()) return nullptr;
    const auto found = m_tasks.find(StoredKey(key));
    return found != m_tasks.end() ? found->second.get() : nullptr;
}
