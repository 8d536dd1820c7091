// skingen: writes the default skin described by manifests (JSON) into a program directory.
//
//   skingen [--debug-names] <manifest.json | folder of *.json> <program dir>
//   skingen --icons <manifest.json | folder> <image> <icon dir> <name>
//
// --icons draws one image entry of the skin (its path below the program directory, such as
// "resource/lobby/taskicon.ico") at each size of the desktop's icon theme, as
// <icon dir>/hicolor/<n>x<n>/apps/<name>.png: the menu entry's icon is the program's own.
// Each manifest names a root below the program directory ("" for the directory itself) and its
// folders. Manifests of one folder are read in name order and merged: a folder named twice under
// one root (in any case) gets the images and config.ini keys of both, and a key given two
// different values is an error. Each image is a strip of equal frames (columns x rows) drawn from
// the named looks of the look sheet "looks.json" (in the folder, or beside the one manifest;
// ImageEntry.h lists an entry's keys; a file ending in ".ani" becomes an animated cursor,
// AniCursorFile.h); --debug-names writes each frame's name and size on it.
// Each folder's config.ini, and the further INI files its "files" give by name
// ({"pun.ini": {section: {key: value}}}), are written in GBK; the folder "." is the root itself.
// A folder's "texts" are further files given whole ({"0.html": "text"}), written in GBK. A
// manifest's "atlases" are the updater's image atlases (tools/skingen/Atlases.h).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/skingen/AniCursorFile.h"
#include "tools/skingen/Atlases.h"
#include "tools/skingen/Common.h"
#include "tools/skingen/ImageEntry.h"
#include "util/CodePage.h"

namespace {

constexpr char kLookSheet[] = "looks.json";

struct Options {
    SkinGen::CLookSheet looks;
    SkinGen::RenderOptions render;
};

using SkinGen::Fail;
using SkinGen::SafeRelative;

bool WriteImage(const QDir& folder, const QJsonObject& entry, const Options& options) {
    const QString file = entry["file"].toString();
    if (!SafeRelative(file)) return Fail("bad image entry " + file);
    QImage image;
    QString error;
    SkinGen::RenderOptions render = options.render;
    render.folder = folder.path();
    if (!SkinGen::RenderImageEntry(entry, options.looks, render, &image, &error)) {
        return Fail(file + ": " + error);
    }
    const QString path = folder.filePath(file);
    QDir().mkpath(QFileInfo(path).path());
    if (path.endsWith(".ani", Qt::CaseInsensitive)) {
        return SkinGen::SaveAniCursor(image, entry, path, &error) || Fail(file + ": " + error);
    }
    if (!SkinGen::SaveSkinImage(image, path, options.looks)) return Fail("cannot write " + path);
    return true;
}

bool WriteConfig(const QDir& folder, const QString& name, const QJsonObject& config) {
    std::string text;
    for (auto section = config.begin(); section != config.end(); ++section) {
        text += "[" + section.key().toStdString() + "]\n";
        const QJsonObject keys = section.value().toObject();
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            const QString value = key.value().isString() ? key.value().toString()
                                                         : key.value().toVariant().toString();
            text += key.key().toStdString() + "=" + value.toStdString() + "\n";
        }
    }
    QFile out(folder.filePath(name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Fail("cannot write " + out.fileName());
    }
    const std::string gbk = Utf8ToAnsi(text);
    return out.write(gbk.data(), static_cast<qint64>(gbk.size())) ==
               static_cast<qint64>(gbk.size()) ||
           Fail("cannot write " + out.fileName());
}

// One output folder gathered from every manifest that names it. Skin files are found without
// regard to case, so "Lobby" and "lobby" are one folder, written under its first spelling.
struct Folder {
    QString path;
    std::vector<QJsonObject> images;
    QJsonObject config;  // section -> {key: value}
    // Further INI files of the folder by file name, in the same form ("files" in a manifest).
    std::map<QString, QJsonObject> files;
    // Text files of the folder by file name, each given whole ("texts").
    std::map<QString, std::pair<QString, QString>> texts;  // lower-case name -> (name, text)
};

bool SingleFileName(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." &&
           name != "..";
}

bool WriteText(const QDir& folder, const QString& name, const QString& text) {
    QFile out(folder.filePath(name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Fail("cannot write " + out.fileName());
    }
    const std::string gbk = Utf8ToAnsi(text.toStdString());
    return out.write(gbk.data(), static_cast<qint64>(gbk.size())) ==
               static_cast<qint64>(gbk.size()) ||
           Fail("cannot write " + out.fileName());
}

bool MergeConfig(QJsonObject& target, const QJsonObject& config, const QString& where) {
    for (auto section = config.begin(); section != config.end(); ++section) {
        QJsonObject merged = target[section.key()].toObject();
        const QJsonObject keys = section.value().toObject();
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            if (merged.contains(key.key()) && merged[key.key()] != key.value()) {
                return Fail(where + ": [" + section.key() + "] " + key.key() +
                            " is given two values");
            }
            merged[key.key()] = key.value();
        }
        target[section.key()] = merged;
    }
    return true;
}

bool ReadManifest(const QString& manifestPath, std::map<QString, Folder>& folders,
                  std::vector<QJsonObject>& atlases) {
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly)) return Fail("cannot read " + manifestPath);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) return Fail(manifestPath + ": " + error.errorString());
    const QJsonObject manifest = doc.object();
    const QString root = manifest["root"].toString();
    if (!root.isEmpty() && !SafeRelative(root)) return Fail(manifestPath + ": bad root");

    for (const QJsonValue& value : manifest["folders"].toArray()) {
        const QJsonObject entry = value.toObject();
        const QString path = entry["path"].toString();
        if (!SafeRelative(path)) return Fail(manifestPath + ": bad folder " + path);
        const QString full = root.isEmpty() ? path : root + "/" + path;
        Folder& folder = folders[full.toLower()];
        if (folder.path.isEmpty()) folder.path = full;
        for (const QJsonValue& image : entry["images"].toArray()) {
            folder.images.push_back(image.toObject());
        }
        if (!MergeConfig(folder.config, entry["config"].toObject(), manifestPath)) return false;
        const QJsonObject files = entry["files"].toObject();
        for (auto file = files.begin(); file != files.end(); ++file) {
            const QString name = file.key();
            if (name.contains('/') || name.contains('\\') || name == ".." ||
                !name.endsWith(".ini", Qt::CaseInsensitive)) {
                return Fail(manifestPath + ": bad file " + name);
            }
            if (!MergeConfig(folder.files[name.toLower()], file.value().toObject(),
                             manifestPath + " " + name)) {
                return false;
            }
        }
        const QJsonObject texts = entry["texts"].toObject();
        for (auto text = texts.begin(); text != texts.end(); ++text) {
            const QString name = text.key();
            if (!SingleFileName(name) || !text.value().isString()) {
                return Fail(manifestPath + ": bad text file " + name);
            }
            auto [at, added] = folder.texts.try_emplace(name.toLower(), name, text->toString());
            if (!added && at->second.second != text->toString()) {
                return Fail(manifestPath + ": " + name + " is given two texts");
            }
        }
    }
    return SkinGen::ReadAtlases(manifest["atlases"].toArray(), root, manifestPath, atlases);
}

// The sizes of the desktop's icon theme that a menu, a task bar and a switcher ask for.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool ReadManifests(const QString& manifestPath, Options& options,
                   std::map<QString, Folder>& folders, std::vector<QJsonObject>& atlases) {
    QStringList manifests;
    const bool isDir = QFileInfo(manifestPath).isDir();
    const QDir dir = isDir ? QDir(manifestPath) : QFileInfo(manifestPath).dir();
    QString error;
    if (!options.looks.Load(dir.filePath(kLookSheet), &error)) return Fail(error);
    if (isDir) {
        for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
            if (name != kLookSheet) manifests << dir.filePath(name);
        }
        if (manifests.isEmpty()) return Fail("no manifest in " + manifestPath);
    } else {
        manifests << manifestPath;
    }
    for (const QString& manifest : manifests) {
        if (!ReadManifest(manifest, folders, atlases)) return false;
    }
    return true;
}

bool Generate(const QString& manifestPath, const QString& programDir, Options& options) {
    std::map<QString, Folder> folders;
    std::vector<QJsonObject> atlases;
    if (!ReadManifests(manifestPath, options, folders, atlases)) return false;
    for (const auto& [key, entry] : folders) {
        const QDir folder(QDir(programDir).filePath(entry.path));
        if (!QDir().mkpath(folder.path())) return Fail("cannot create " + folder.path());
        // The files first: a picture may be drawn from one (a wheel from its prizes).
        if (!entry.config.isEmpty() && !WriteConfig(folder, "config.ini", entry.config)) {
            return false;
        }
        for (const auto& [name, config] : entry.files) {
            if (!WriteConfig(folder, name, config)) return false;
        }
        for (const auto& [lower, text] : entry.texts) {
            if (!WriteText(folder, text.first, text.second)) return false;
        }
        for (const QJsonObject& image : entry.images) {
            if (!WriteImage(folder, image, options)) return false;
        }
    }
    return SkinGen::WriteAtlases(atlases, programDir);
}

bool WriteIcons(const QString& manifestPath, const QString& image, const QString& iconDir,
                const QString& name, Options& options) {
    std::map<QString, Folder> folders;
    std::vector<QJsonObject> atlases;
    if (!ReadManifests(manifestPath, options, folders, atlases)) return false;
    if (!SingleFileName(name)) return Fail("bad icon name " + name);
    const QString folderKey = QFileInfo(image).path().toLower();
    const QString file = QFileInfo(image).fileName();
    const auto folder = folders.find(folderKey);
    const QJsonObject* entry = nullptr;
    if (folder != folders.end()) {
        for (const QJsonObject& candidate : folder->second.images) {
            if (candidate["file"].toString().compare(file, Qt::CaseInsensitive) == 0) {
                entry = &candidate;
            }
        }
    }
    if (entry == nullptr) return Fail("no image " + image + " in the manifests");
    for (const int side : kIconSizes) {
        QJsonObject sized = *entry;
        sized["frame"] = QJsonArray{side, side};
        sized["columns"] = 1;
        sized["rows"] = 1;
        QImage drawn;
        QString error;
        if (!SkinGen::RenderImageEntry(sized, options.looks, options.render, &drawn, &error)) {
            return Fail(image + ": " + error);
        }
        const QString dir = QDir(iconDir).filePath(QString("hicolor/%1x%1/apps").arg(side));
        if (!QDir().mkpath(dir)) return Fail("cannot create " + dir);
        const QString path = QDir(dir).filePath(name + ".png");
        if (!drawn.save(path, "PNG")) return Fail("cannot write " + path);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Text needs a font database, and the build has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options options;
    if (argc > 1 && std::string(argv[1]) == "--icons") {
        if (argc != 6) {
            std::fprintf(stderr,
                         "usage: skingen --icons <manifest.json | folder> <image> "
                         "<icon dir> <name>\n");
            return 2;
        }
        return WriteIcons(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]), options)
                   ? 0
                   : 1;
    }
    const bool debugNames = argc > 1 && std::string(argv[1]) == "--debug-names";
    options.render.debugNames = debugNames;
    if (argc != (debugNames ? 4 : 3)) {
        std::fprintf(stderr,
                     "usage: skingen [--debug-names] <manifest.json | folder> <program dir>\n");
        return 2;
    }
    const int first = debugNames ? 2 : 1;
    return Generate(QString::fromLocal8Bit(argv[first]), QString::fromLocal8Bit(argv[first + 1]),
                    options)
               ? 0
               : 1;
}
