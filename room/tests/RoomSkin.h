// Skin folders the room tests build: a folder in a temporary directory with its config.ini
// (written in GBK, as skins are) and flat-colour strips.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "skin/tests/SkinFiles.h"
#include "util/CodePage.h"

namespace RoomTest {

// A folder below a temporary directory, named as skin code names folders: ending in '\'.
class SkinFolder {
  public:
    explicit SkinFolder(const QString& name = "dlg") {
        QDir(m_root.path()).mkpath(name);
        m_name = name;
    }
    // The folder as the windows take it.
    std::string Path() const { return m_root.filePath(m_name).toStdString() + "\\"; }
    QString File(const QString& relative) const { return m_root.filePath(m_name + "/" + relative); }
    // A strip of columns x 1 frames of w x h, frame i in colours[i].
    std::string Strip(const QString& relative, int w, int h, int columns,
                      const std::vector<QColor>& colours) const {
        QDir().mkpath(QFileInfo(File(relative)).path());
        return SkinTest::WriteStrip(m_root, m_name + "/" + relative, w, h, columns, 1, colours);
    }
    // config.ini (or another INI) with the UTF-8 text converted to GBK.
    void Ini(const std::string& utf8, const QString& relative = "config.ini") const {
        QDir().mkpath(QFileInfo(File(relative)).path());
        QFile file(File(relative));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const std::string gbk = Utf8ToAnsi(utf8);
        file.write(gbk.data(), static_cast<qint64>(gbk.size()));
    }
    void Remove(const QString& relative) const { QFile::remove(File(relative)); }

  private:
    QTemporaryDir m_root;
    QString m_name;
};

// Four easily told state colours of a button strip: normal, hover, pressed, disabled.
inline std::vector<QColor> StateColours(int base) {
    return {QColor(base, 0, 0), QColor(0, base, 0), QColor(0, 0, base), QColor(base, base, 0)};
}

}  // namespace RoomTest
