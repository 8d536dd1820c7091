// Builds what a download server holds for one module, as tests and the updater's demo need it:
// the update list "<key>.xml" zipped as "<key>.xml.zip", each listed file's own archive and the
// optional packages, with sizes and digests taken from the real bytes.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/TempDir.h"
#include "testing/ZipWriter.h"
#include "updater/Core/Md5Hasher.h"
#include "util/CodePage.h"

namespace Testing {

inline std::string LowerMd5(const std::string& bytes) { return Md5Hasher::HashBytes(bytes); }

// One file of a list: where it is, what it holds, and what the list says of it.
struct ListedFile {
    std::string folder;  // "" or "a\\b\\"
    std::string name;
    std::string content;
    // The archive's size and MD5 as listed; made up from the content when not set.
    int zipSize = -1;
    std::string zipMd5 = {};
    // The Unix mode its archives give the file (as an archiver on Unix writes it); 0 for none.
    unsigned mode = 0;
};

// A package of a module: the archive "<name>.zip" holds the listed files of these positions.
struct PackageSpec {
    std::string name;
    std::vector<size_t> files;
    char separator = '/';  // in the archive's entry names
};

// The XML of an update list over files (sizes and digests taken from their contents) and
// optional extra text inside the top directory.
inline std::string ListXml(const std::vector<ListedFile>& files, const std::string& extra = {},
                           const std::string& version = "1.0.7") {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<List Name=\"" +
                      Utf8ToAnsi("测试") + "\" AppKey=\"Game\" Version=\"" + version +
                      "\" InstallPath=\"games\\game\\\" NetPath=\"Update/Game/\" "
                      "TempPath=\"Update\\Game\\\">\n<Directory Name=\"root\">\n";
    for (const ListedFile& f : files) {
        std::string open, close;
        size_t start = 0;
        while (start < f.folder.size()) {
            const size_t end = f.folder.find('\\', start);
            open += "<Directory Name=\"" + Utf8ToAnsi(f.folder.substr(start, end - start)) + "\">";
            close += "</Directory>";
            start = end + 1;
        }
        const int zipSize = f.zipSize >= 0 ? f.zipSize : static_cast<int>(100 + f.content.size());
        const std::string zipMd5 = !f.zipMd5.empty() ? f.zipMd5 : LowerMd5("zip of " + f.content);
        xml += open + "<File Name=\"" + Utf8ToAnsi(f.name) + "\" Size=\"" +
               std::to_string(f.content.size()) + "\" ZipSize=\"" + std::to_string(zipSize) +
               "\" MD5=\"" + LowerMd5(f.content) + "\" ZipMD5=\"" + zipMd5 + "\"/>" + close + "\n";
    }
    return xml + extra + "</Directory>\n</List>\n";
}

// The path of a listed file's archive below a module folder, in filesystem form.
inline std::string ArchivePath(const ListedFile& f) {
    std::string relative = f.folder + f.name + ".zip";
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return relative;
}

// Writes a zip of the entries (names in UTF-8, stored in GBK) and returns its bytes; "" when
// it cannot be written. Each entry may carry a Unix mode (0 for none).
inline std::string ZipBytes(const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& entries,
                            const std::vector<unsigned>& modes = {}) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    testzip::Writer zip(path);
    for (size_t i = 0; i < entries.size(); ++i) {
        testzip::Entry entry;
        entry.name = Utf8ToAnsi(entries[i].first);
        entry.data = entries[i].second;
        const unsigned mode = i < modes.size() ? modes[i] : 0;
        entry.madeByUnix = mode != 0;
        entry.externalAttributes = mode != 0 ? (0100000u | mode) << 16 : 0;
        zip.Add(entry);
    }
    if (!zip.Close()) return {};
    return testdir::ReadFile(path);
}

// Writes a module below folder (the host's "Update/<key>/" or a task's temporary folder): each
// file's own archive (one entry named like the file), the packages, and "<key>.xml.zip". The
// files get their archives' sizes and digests; returns the list document ("" when a file could
// not be written). A server, as the platform's servers do, keeps the archives under their GBK
// names (gbkNames).
inline std::string WriteModule(const std::string& folder, const std::string& key,
                               std::vector<ListedFile>& files,
                               const std::vector<PackageSpec>& packages = {}, bool gbkNames = false,
                               const std::string& version = "1.0.7") {
    bool written = true;
    for (ListedFile& f : files) {
        const std::string name = gbkNames ? Utf8ToAnsi(ArchivePath(f)) : ArchivePath(f);
        const std::string bytes = ZipBytes(folder + "/" + name, {{f.name, f.content}}, {f.mode});
        written = written && !bytes.empty();
        f.zipSize = static_cast<int>(bytes.size());
        f.zipMd5 = LowerMd5(bytes);
    }
    std::string extra;
    if (!packages.empty()) {
        extra = "<ZipPackages>";
        for (const PackageSpec& p : packages) {
            std::vector<std::pair<std::string, std::string>> entries;
            std::vector<unsigned> modes;
            std::string digests;
            for (size_t index : p.files) {
                std::string name = files[index].folder + files[index].name;
                for (char& c : name) {
                    if (c == '\\') c = p.separator;
                }
                entries.emplace_back(name, files[index].content);
                modes.push_back(files[index].mode);
                digests += "<File MD5=\"" + LowerMd5(files[index].content) + "\"/>";
            }
            const std::string bytes = ZipBytes(folder + "/" + p.name + ".zip", entries, modes);
            written = written && !bytes.empty();
            extra += "<Package Name=\"" + p.name + "\" Size=\"" + std::to_string(bytes.size()) +
                     "\" MD5=\"" + LowerMd5(bytes) + "\">" + digests + "</Package>";
        }
        extra += "</ZipPackages>";
    }
    const std::string xml = ListXml(files, extra, version);
    written = written && !ZipBytes(folder + "/" + key + ".xml.zip", {{key + ".xml", xml}}).empty();
    return written ? xml : std::string();
}

}  // namespace Testing
