// font_probe FONT-TEXT: prints the family that a font text of the lobby resolves to, in a
// process of its own, so that a test can give it a font configuration of its own
// (FONTCONFIG_FILE), as a machine with other fonts installed would have.
#include <QFontInfo>
#include <QGuiApplication>
#include <cstdio>

#include "util/Font.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: font_probe FONT-TEXT\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QFont* font = GetFont(argv[1]);
    if (font == nullptr) return 1;
    std::printf("%s\n", QFontInfo(*font).family().toUtf8().constData());
    return 0;
}
