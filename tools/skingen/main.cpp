// skingen: writes the default skin described by manifests (JSON) into a program directory.
//
//   skingen <manifest.json | folder of *.json> <program dir>
//
// Each manifest names a root below the program directory ("" for the directory itself) and its
// folders. Manifests of one folder are read in name order and merged: a folder named twice under
// one root gets the images and config.ini keys of both, and a key given two different values is
// an error. Each image is a strip of equal frames (columns x rows), each frame a flat colour with
// its name drawn on it; each folder's config.ini is written in GBK. A manifest's "atlases" are
// the updater's image atlases (tools/skingen/Atlases.h).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/skingen/Atlases.h"
#include "tools/skingen/Common.h"
#include "util/CodePage.h"

namespace {

// Frame colours when an image gives none: normal, hover, pressed, disabled, then the checked
// row of four.
const QColor kPalette[] = {
    QColor(96, 120, 160), QColor(120, 160, 210), QColor(60, 80, 120), QColor(150, 150, 150),
    QColor(80, 150, 90),  QColor(110, 190, 120), QColor(50, 110, 60), QColor(130, 150, 130),
};

using SkinGen::Fail;
using SkinGen::SafeRelative;

QColor ParseColour(const QJsonValue& value, int index) {
    const QStringList parts = value.toString().split(',');
    if (parts.size() == 3) return QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    return kPalette[index % (sizeof(kPalette) / sizeof(kPalette[0]))];
}

bool WriteImage(const QDir& folder, const QJsonObject& entry) {
    const QString file = entry["file"].toString();
    const QJsonArray frame = entry["frame"].toArray();
    const int columns = entry["columns"].toInt(1);
    const int rows = entry["rows"].toInt(1);
    const int w = frame.size() == 2 ? frame[0].toInt() : 0;
    const int h = frame.size() == 2 ? frame[1].toInt() : 0;
    if (!SafeRelative(file) || w <= 0 || h <= 0 || columns <= 0 || rows <= 0) {
        return Fail("bad image entry " + file);
    }
    const QJsonArray names = entry["frames"].toArray();
    const QJsonArray colours = entry["colors"].toArray();

    QImage image(w * columns, h * rows, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(qBound(6, h / 3, 12));
    painter.setFont(font);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            const QRect cell(column * w, row * h, w, h);
            painter.fillRect(cell, ParseColour(colours.at(index), index));
            painter.setPen(Qt::white);
            painter.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap,
                             names.at(index).toString(QString::number(index)));
        }
    }
    painter.end();
    const QString path = folder.filePath(file);
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG")) return Fail("cannot write " + path);
    return true;
}

bool WriteConfig(const QDir& folder, const QJsonObject& config) {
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
    QFile out(folder.filePath("config.ini"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Fail("cannot write " + out.fileName());
    }
    const std::string gbk = Utf8ToAnsi(text);
    return out.write(gbk.data(), static_cast<qint64>(gbk.size())) ==
               static_cast<qint64>(gbk.size()) ||
           Fail("cannot write " + out.fileName());
}

// One output folder gathered from every manifest that names it.
struct Folder {
    std::vector<QJsonObject> images;
    QJsonObject config;  // section -> {key: value}
};

bool MergeConfig(Folder& folder, const QJsonObject& config, const QString& where) {
    for (auto section = config.begin(); section != config.end(); ++section) {
        QJsonObject merged = folder.config[section.key()].toObject();
        const QJsonObject keys = section.value().toObject();
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            if (merged.contains(key.key()) && merged[key.key()] != key.value()) {
                return Fail(where + ": [" + section.key() + "] " + key.key() +
                            " is given two values");
            }
            merged[key.key()] = key.value();
        }
        folder.config[section.key()] = merged;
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
        Folder& folder = folders[root.isEmpty() ? path : root + "/" + path];
        for (const QJsonValue& image : entry["images"].toArray()) {
            folder.images.push_back(image.toObject());
        }
        if (!MergeConfig(folder, entry["config"].toObject(), manifestPath)) return false;
    }
    return SkinGen::ReadAtlases(manifest["atlases"].toArray(), root, manifestPath, atlases);
}

bool Generate(const QString& manifestPath, const QString& programDir) {
    QStringList manifests;
    if (QFileInfo(manifestPath).isDir()) {
        const QDir dir(manifestPath);
        for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
            manifests << dir.filePath(name);
        }
        if (manifests.isEmpty()) return Fail("no manifest in " + manifestPath);
    } else {
        manifests << manifestPath;
    }
    std::map<QString, Folder> folders;
    std::vector<QJsonObject> atlases;
    for (const QString& manifest : manifests) {
        if (!ReadManifest(manifest, folders, atlases)) return false;
    }
    for (const auto& [path, entry] : folders) {
        const QDir folder(QDir(programDir).filePath(path));
        if (!QDir().mkpath(folder.path())) return Fail("cannot create " + folder.path());
        for (const QJsonObject& image : entry.images) {
            if (!WriteImage(folder, image)) return false;
        }
        if (!entry.config.isEmpty() && !WriteConfig(folder, entry.config)) return false;
    }
    return SkinGen::WriteAtlases(atlases, programDir);
}

}  // namespace

int main(int argc, char** argv) {
    // Text needs a font database, and the build has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: skingen <manifest.json | folder> <program dir>\n");
        return 2;
    }
    return Generate(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
