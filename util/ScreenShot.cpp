/*
 * Turns a window or image into a dated JPEG file with a logo drawn over it. Capture only grabs the
 * window and hands over to Save, which checks the name, makes the folders, blends, encodes and
 * writes. Init must run first, as it sets the folder, logo and opacity that Save uses.
 */
#include "util/ScreenShot.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <fstream>

#include "util/Image.h"
#include "util/Path.h"

namespace {

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Creates one missing level (its parent must exist).
bool MakeLevel(const std::string& dir) { return IsDirectory(dir) || mkdir(dir.c_str(), 0755) == 0; }

}  // namespace

CScreenShot::CScreenShot() : m_clock(LocalNow) {}

CScreenShot::~CScreenShot() = default;

// An empty clock falls back to the system's, so Save can call m_clock without a check.
void CScreenShot::SetClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(LocalNow); }

void CScreenShot::Init(const std::string& skinDir, const std::string& saveDir, int alpha) {
    m_skinDir = skinDir;
    m_logo = LoadSkinImage(skinDir + "common\\logo.png");
    m_saveDir = ToFsPath(saveDir);
    if (m_saveDir.empty() || m_saveDir.back() != '/') m_saveDir += '/';
    // Clamped to 0..255 so that the opacity, alpha / 255, stays within 0 to 1.
    m_alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
}

std::string CScreenShot::Capture(const std::string& subDir, int x, int y, QWidget& window) {
    return Save(subDir, x, y, window.grab().toImage());
}

std::string CScreenShot::Save(const std::string& subDir, int x, int y, QImage shot) {
    // The sub-folder comes from the game's key: one name, nothing that leaves the folder.
    if (!IsSingleName(subDir) || shot.isNull()) return "";
    // Read once, so that folder and file name agree even when midnight passes during the save.
    const std::tm t = m_clock();
    // mkdir makes one level at a time, hence the order: save folder, sub-folder, date.
    if (!MakeLevel(m_saveDir)) return "";
    std::string dir = m_saveDir + subDir;
    if (!MakeLevel(dir)) return "";
    char part[32];
    // tm counts years from 1900 and months from 0: 124, 2 and 5 give "/2024-03-05".
    std::snprintf(part, sizeof part, "/%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    dir += part;
    if (!MakeLevel(dir)) return "";
    std::snprintf(part, sizeof part, "/%02d-%02d-%02d.jpg", t.tm_hour, t.tm_min, t.tm_sec);
    const std::string file = dir + part;

    shot = shot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Without a logo the shot is saved plain. The painter's scope ends before the image is
    // converted again, which finishes the painting first.
    if (m_logo != nullptr) {
        QPainter painter(&shot);
        painter.setOpacity(m_alpha / 255.0);
        painter.drawImage(x, y, *m_logo);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, hence RGB32. Encoding into memory first means that a failure here
    // leaves no file behind.
    if (!shot.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG")) return "";
    // Names go down to the second, so a second shot within it replaces the first.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    // Closed before the test, because buffered bytes may fail to reach the file only at this
    // point.
    out.close();
    if (!out) return "";
    return file;
}
