// Fonts from font texts such as "宋体,12,0" (face, height, bold[, underline[, italic]]), and the
// process-wide font caches through which windows share them. The caches are not locked: use
// them on the user-interface thread only. A font from a cache stays owned by the cache and is
// valid until FreeFonts or FreePointFonts (the main window calls both when it is destroyed).
//
// Fields: the face (at most 31 GBK bytes); the height in pixels (a negative number counts its
// magnitude, 0 keeps the default size); weight 700 when bold is 1, otherwise 100; underline and
// italic when their field is 1. Fields after the fifth are ignored. "宋体" falls back to the
// installed CJK face: WenQuanYi Micro Hei, else Noto Sans CJK SC.
#pragma once

#include <QFont>
#include <memory>
#include <string>

// A new font for a font text; null when the text has fewer than 3 fields. Not cached.
std::unique_ptr<QFont> CreateFontFromSpec(const std::string& spec);

// The cached font of a font text (compared exactly, blanks and case included), made on first
// request; null, also cached, when the text gives no font.
const QFont* GetFont(const std::string& spec);
// Deletes every font cached by GetFont.
void FreeFonts();

// The cached "宋体" font of a size in tenths of a point, made on first use.
const QFont& GetPointFont(int tenths);
// Deletes every cached point font.
void FreePointFonts();
