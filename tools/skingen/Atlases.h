// The "atlases" kind of manifest entry: image atlases of the updater's skin, each an XML file
// that names one PNG (8-bit RGBA) and cuts it into named sub-images.
//
//   "atlases": [{
//     "xml": "skin/mainframe.xml",  "name": "mainframe",
//     "variants": [{"suffix": "", "palette": {"face": "r,g,b[,a]", ...}}, {"suffix": "2", ...}],
//     "images": [{"name": "bkg", "size": [w, h], "fill": "face", "border": "edge",
//                 "radius": 5, "band": {"height": 28, "fill": "band"},
//                 "shape": "up|down|left|right|grip-h|grip-v|cross|dash", "ink": "ink",
//                 "label": "text", "states": [".normal", ".hot"], "fills": ["btn", "hot"]}]
//   }]
//
// Each variant writes <xml with its suffix before ".xml"> and the PNG of the same stem beside
// it (RelativePath 1), its colours from its palette. An entry with "states" stands for one
// sub-image per state, named name + state, filled with the matching "fills" key.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace SkinGen {

// Checks one manifest's atlases and adds them to the list; false (with a message) on a bad
// entry or an atlas file named twice.
bool ReadAtlases(const QJsonArray& entries, const QString& root, const QString& where,
                 std::vector<QJsonObject>& atlases);
// Writes every atlas below the program directory.
bool WriteAtlases(const std::vector<QJsonObject>& atlases, const QString& programDir);

}  // namespace SkinGen
