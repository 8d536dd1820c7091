// A program directory for the table field and table view tests: the lobby skin's room, common
// and psd pictures with their config.ini, four head pictures and the test game's table picture
// and room config.ini, every picture a flat colour that a pixel check can tell apart.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "testing/ProgramDir.h"
#include "util/CodePage.h"
#include "util/tests/AniFile.h"

namespace RoomTest {

// Writes a small skin and game folder to disk on construction, which the windows then load as they
// would real files. The colours declared first are shared by the painted pictures and the tests'
// pixel checks. Png and Ini stay public so that a test can add or replace files, but it must do so
// before the window loads them.
inline const QColor kFieldBackground(240, 244, 248);
inline const QColor kTableFrames[3] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)};
inline const QColor kChair(100, 100, 100);
inline const QColor kMark(0, 250, 250);
inline const QColor kLock(250, 250, 0);
inline const QColor kHeads[4] = {QColor(200, 0, 200), QColor(0, 120, 240), QColor(60, 180, 20),
                                 QColor(250, 130, 0)};
// Repeats shadowcolor in the room config.ini below, as kFieldBackground repeats bkgcolor; change
// each pair together.
inline const QColor kShadow(10, 20, 230);
// Red rises by 20 a frame, from 0 to 220 over the twelve used, so each frame has its own colour.
inline QColor ShowFrame(int i) { return QColor(20 * i, 10, 100); }

class TableSkin {
  public:
    TableSkin() {
        Png("resource/room/bkg_room.png", 571, 520, 1, {QColor(50, 60, 70)});
        for (const char* button : {"resource/room/btn_set.png", "resource/room/btn_join.png",
                                   "resource/common/btn_back.png"}) {
            Png(button, 70, 24, 4,
                {QColor(90, 0, 0), QColor(0, 90, 0), QColor(0, 0, 90), QColor(90, 90, 0)});
        }
        Png("resource/room/setdlg.png", 500, 310, 1, {QColor(40, 50, 60)});
        std::vector<QColor> show;
        for (int i = 0; i < 12; ++i) show.push_back(ShowFrame(i));
        Png("resource/room/show.png", 10, 10, 12, show);
        Png("resource/room/chair.png", 28, 28, 1, {kChair});
        Png("resource/room/status.png", 12, 12, 1, {kMark});
        Png("resource/room/lock.png", 10, 10, 1, {kLock});
        std::vector<QColor> cells;
        // One shade for each cell of the 7 by 3 sheet, red 120 to 140.
        for (int i = 0; i < 21; ++i) cells.push_back(QColor(120 + i, 120, 120));
        Png("resource/common/scrollbar.png", 14, 14, 7, cells, 3);
        for (int i = 0; i < 4; ++i)
            Png("head/" + std::to_string(i) + "a.png", 20, 20, 1, {kHeads[i]});
        Png("games/testgame/room/table.png", 96, 44, 3,
            {kTableFrames[0], kTableFrames[1], kTableFrames[2]});
        // Four offset pairs each for chairs and marks, parted by apostrophes, for the four seats
        // the table view tests pass to Init.
        Ini("games/testgame/room/config.ini",
            "[config]\nunitsize=180,150\nchair=-14,-50'50,-14'-14,24'-78,-14\n"
            "status=16,-50'80,-14'16,24'-48,-14\nnicknamepose=1'0'0'0\n");
        Ini("resource/room/config.ini",
            "[room2d]\nbkgcolor=240,244,248\nindexcolor=1,1,1\nlimitcolor=2,2,2\n"
            "textcolor=3,3,3\nvipcolor=4,4,4\noutlinecolor=5,5,5\nshadowcolor=10,20,230\n"
            "[tablewnd]\ntextcolor=255,255,0\n"
            "[tip]\nbkgcolor=255,251,226\nshadowcolor=160,150,120\ntextcolor=36,44,56\n");
        using namespace AniFile;
        // The two cursor frames differ in colour, one red and one blue.
        home.Write(
            "resource/room/sitdown.ani",
            Riff({Header(2, 2, 12),
                  List("fram", {Chunk("icon", CursorFile(Square(32, 0xFFDC1E1E), {4, 2})),
                                Chunk("icon", CursorFile(Square(32, 0xFF1428C8), {4, 2}))})}));
    }

    // The folders as the windows take them.
    std::string Resource() const { return home.Path() + "resource\\"; }
    std::string RoomFolder() const { return Resource() + "room\\"; }

    // Here w and h measure one cell, not the picture. Cells fill row by row: with 7 columns of 14
    // by 14, cell 8 starts at (14, 14).
    void Png(const std::string& relative, int w, int h, int columns,
             const std::vector<QColor>& colours, int rows = 1) const {
        // A new QImage has undefined pixels; the loop must cover every cell.
        QImage image(w * columns, h * rows, QImage::Format_ARGB32);
        QPainter painter(&image);
        for (int i = 0; i < columns * rows; ++i) {
            // Colours repeat when there are fewer than cells; the list must not be empty, or the
            // modulo divides by zero.
            painter.fillRect((i % columns) * w, (i / columns) * h, w, h,
                             colours[static_cast<size_t>(i) % colours.size()]);
        }
        painter.end();
        // QImage::save creates no folders, so the file is first written empty through home and
        // then overwritten.
        home.Write(relative, "");
        image.save(QString::fromStdString(home.File(relative)), "PNG");
    }
    void Ini(const std::string& relative, const std::string& utf8) const {
        home.Write(relative, Utf8ToAnsi(utf8));
    }

    // Declare the skin before the windows that read from it, as the table view fixture does.
    LobbyTest::ProgramDir home;
};

}  // namespace RoomTest
