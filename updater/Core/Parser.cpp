#include "updater/Core/Parser.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "updater/Core/FilePath.h"
#include "updater/Core/Installer.h"
#include "updater/Core/Logger.h"
#include "updater/Core/Unzipper.h"
#include "updater/Core/UpdateTask.h"
#include "util/CodePage.h"
#include "util/ReplacingFile.h"
#include "util/StringUtil.h"

namespace {

constexpr const char* kSource = ".\\Core\\Parser";
constexpr const char* kCannotLoad = Parser::kListNotLoaded;
constexpr const char* kCancelled = "当前任务被取消!";

std::string Text(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? AnsiToUtf8(value) : std::string();
}

int Number(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? AtoiText(value) : 0;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The whole file; false when it cannot be read or holds more than a list may.
bool ReadList(const std::string& path, std::string& out) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    if (!in) return false;
    out.clear();
    char chunk[16384];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        out.append(chunk, static_cast<size_t>(in.gcount()));
        if (out.size() > Parser::kMaxListBytes) return false;
    }
    return !in.bad();
}

// The document entry of a list archive, unpacked beside it; false when the archive or the entry
// cannot be read, or the entry unpacks to more than a list may.
bool UnpackList(const std::string& archive, const std::string& document, std::string& out) {
    CUnzipper zip;
    if (!zip.Open(archive) || !zip.FindEntry(GetFileNamePart(document), false) ||
        !zip.OpenEntry()) {
        return false;
    }
    out.clear();
    char chunk[16384];
    int got;
    while ((got = zip.ReadEntry(chunk, sizeof chunk)) > 0) {
        out.append(chunk, static_cast<size_t>(got));
        if (out.size() > Parser::kMaxListBytes) return false;
    }
    if (!zip.CloseEntry() || got < 0) return false;
    // Kept beside its archive, as an unpacked list lies.
    ReplaceFileContents(ToFsPath(document), out);
    return true;
}

}  // namespace

void Parser::RefuseName(const std::string& what, const std::string& name) {
    Refreshkit::LogLine(kSource, __LINE__, Refreshkit::kLogError)
        << "列表中的" << what << "名不能用作文件名: " << name;
    m_task->PostEvent(TASKEVT_ERROR, kCannotLoad);
}

int Parser::Parse(const std::string& path) {
    if (m_task == nullptr) return 0;
    // Read once: the digest and the parse see the same bytes.
    std::string bytes;
    bool read;
    if (EndsWith(path, ".zip")) {
        const std::string document = path.substr(0, path.rfind('.'));
        // A list that did not unpack is missing, never the document an earlier task left there.
        std::remove(ToFsPath(document).c_str());
        read = UnpackList(path, document, bytes);
    } else {
        read = ReadList(path, bytes);
    }
    if (!read) {
        m_listDigest.clear();
        m_task->PostEvent(TASKEVT_ERROR, kCannotLoad);
        return 0;
    }
    m_listDigest = Md5Hasher::HashBytes(bytes);

    TiXmlDocument xml;
    // TinyXML stops at a NUL, which no list holds.
    if (bytes.find('\0') != std::string::npos) {
        m_task->PostEvent(TASKEVT_ERROR, kCannotLoad);
        return 0;
    }
    xml.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    const TiXmlElement* root = xml.Error() ? nullptr : xml.RootElement();
    if (root == nullptr) {
        m_task->PostEvent(TASKEVT_ERROR, kCannotLoad);
        return 0;
    }
    m_name = Text(root, "Name");
    m_appKey = Text(root, "AppKey");
    m_version = Text(root, "Version");
    m_installPath = Text(root, "InstallPath");
    m_tempPath = Text(root, "TempPath");
    m_netPath = Text(root, "NetPath");

    const TiXmlElement* top = root->FirstChildElement("Directory");
    if (top == nullptr) {
        Refreshkit::LogLine(kSource, 98, Refreshkit::kLogWarning)
            << "没有找到XML_DIRECTORY节在列表文件中";
        m_task->PostEvent(TASKEVT_ERROR, kCannotLoad);
        return 0;
    }
    if (top->FirstChild() == nullptr) {
        Refreshkit::LogLine(kSource, 105, Refreshkit::kLogWarning)
            << "TiXmlNode* pNode = dirsElem->FirstChild()出错";
        m_task->PostEvent(TASKEVT_ERROR, kCannotLoad);
        return 0;
    }
    // Element children only: a comment before the files must not hide them.
    std::vector<UpdateFileEntry> entries;
    for (const TiXmlElement* e = top->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        if (WalkDirectory(e, entries, "") == 0) return 0;
    }
    if (!ReadPackages(top)) return 0;

    int64_t total = 0;
    for (const UpdateFileEntry& entry : entries) total += entry.zipSize;
    int64_t done = 0;
    std::vector<UpdateFileEntry>& toUpdate = m_task->GetFilesToUpdate();
    // A task that installs is the only writer of the module's files: what an install that was
    // killed left half written among them goes now.
    if ((m_task->Kind() & kTaskInstall) != 0) RemoveStagedFiles(entries);
    for (UpdateFileEntry& entry : entries) {
        entry.needsUpdate = NeedsUpdate(entry);
        if (entry.needsUpdate) toUpdate.push_back(entry);
        if (m_task->IsCancelled()) {
            m_task->PostEvent(TASKEVT_CANCELLED, kCancelled);
            return 0;
        }
        done += entry.zipSize;
        m_task->PostEvent(TASKEVT_FILE_COMPARED, entry.name, 0, 0, 0, done, total);
    }
    if (!toUpdate.empty()) return 1;
    m_upToDate = true;
    m_task->WriteVersionCheck();
    return 0;
}

void Parser::RemoveStagedFiles(const std::vector<UpdateFileEntry>& entries) {
    namespace fs = std::filesystem;
    const auto normal = [](const fs::path& path) { return path.lexically_normal().string(); };
    const std::string root = normal(m_task->ProgramPath(m_task->LocalFolder()));
    std::set<std::string> listed;
    std::set<std::string> folders = {normal(fs::path(root).parent_path())};
    for (const UpdateFileEntry& entry : entries) {
        const fs::path file =
            fs::path(m_task->ProgramPath(m_task->LocalFolder() + entry.folder + entry.name))
                .lexically_normal();
        listed.insert(file.string());
        folders.insert(file.parent_path().string());
    }
    std::vector<std::string> others;
    for (const std::string& folder : m_task->FoldersOfOtherWorkers()) {
        others.push_back(normal(fs::path(folder).parent_path()));
    }
    const auto ofOtherWorker = [&](const std::string& folder) {
        for (const std::string& other : others) {
            if (folder == other || folder.rfind(other + "/", 0) == 0) return true;
        }
        return false;
    };
    for (const std::string& folder : folders) {
        if (ofOtherWorker(folder)) continue;
        std::error_code error;
        // Links are not followed: a file behind one is not the module's. A folder that cannot
        // be read is passed over.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const fs::directory_entry& item = *it;
            std::error_code itemError;
            if (item.is_symlink(itemError) || !item.is_regular_file(itemError)) continue;
            if (CReplacingFile::IsTempName(item.path().filename().string(),
                                           Installer::kStagingMark) &&
                listed.count(normal(item.path())) == 0) {
                fs::remove(item.path(), itemError);
            }
        }
    }
    // The module's version.check is the updater's own file, replaced without a mark.
    if (!ofOtherWorker(normal(fs::path(root).parent_path()))) {
        CReplacingFile::RemoveLeftovers(
            m_task->ProgramPath(m_task->LocalFolder() + "version.check"));
    }
}

int Parser::WalkDirectory(const TiXmlElement* element, std::vector<UpdateFileEntry>& files,
                          const std::string& prefix) {
    if (m_task->IsCancelled()) {
        m_task->PostEvent(TASKEVT_CANCELLED, kCancelled);
        return 0;
    }
    const std::string name = Text(element, "Name");
    const std::string tag = element->ValueStr();
    if (tag == "Directory") {
        // A nameless folder adds nothing (at the top) or a second '\' (below a named one).
        if (!name.empty() && !IsSingleName(name)) {
            RefuseName("目录", name);
            return 0;
        }
        std::string inner = prefix + name;
        if (!inner.empty()) inner += '\\';
        for (const TiXmlElement* e = element->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement()) {
            if (WalkDirectory(e, files, inner) == 0) return 0;
        }
    } else if (tag == "File") {
        if (!IsSingleName(name)) {
            RefuseName("文件", name);
            return 0;
        }
        UpdateFileEntry entry;
        entry.folder = prefix;
        entry.name = name;
        entry.size = Number(element, "Size");
        entry.zipSize = Number(element, "ZipSize");
        entry.md5 = Text(element, "MD5");
        entry.zipMd5 = Text(element, "ZipMD5");
        files.push_back(std::move(entry));
    }
    return 1;
}

bool Parser::ReadPackages(const TiXmlElement* topDirectory) {
    const TiXmlElement* packages = topDirectory->FirstChildElement("ZipPackages");
    if (packages == nullptr) return true;
    // The first Package and every element after it, whatever its tag.
    for (const TiXmlElement* p = packages->FirstChildElement("Package"); p != nullptr;
         p = p->NextSiblingElement()) {
        auto package = std::make_unique<UpdatePackage>();
        package->name = Text(p, "Name");
        if (!IsSingleName(package->name)) {
            RefuseName("压缩包", package->name);
            return false;
        }
        package->md5 = Text(p, "MD5");
        package->size = Number(p, "Size");
        for (const TiXmlElement* f = p->FirstChildElement("File"); f != nullptr;
             f = f->NextSiblingElement()) {
            package->fileDigests.insert(Text(f, "MD5"));
        }
        m_task->GetPackages().push_back(std::move(package));
    }
    return true;
}

int Parser::NeedsUpdate(const UpdateFileEntry& entry) {
    if (m_task->IsCancelled()) return 0;
    const std::string installed =
        m_task->ProgramPath(m_task->LocalFolder() + entry.folder + entry.name);
    // The digest costs a full read, so it is taken only when the size already matches.
    if (FileExists(installed) && GetFileSize64(installed) == static_cast<double>(entry.size) &&
        m_hasher.HashFile(installed) == entry.md5) {
        return 0;
    }
    return 1;
}
