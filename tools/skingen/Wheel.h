// The lucky wheel drawn into a window's background: a disc cut into one sector per prize of the
// wheel's own prize file, each with the prize's name, so that the picture and the prizes the
// window reads never differ.
//
// An image entry's "wheel" key:
//   {"centre": [390, 313], "radius": 268, "prizes": "config.lua", "look": "wheel"}
// "prizes" names a Lua file of the entry's folder ("awardnum", then "awardinfo01" ... with
// "angle", degrees clockwise from the top, and "name"); each prize's sector is centred on its
// angle and reaches halfway to its neighbours'. The sectors take the look's face and face2 in
// turn, its text for the names, its border for the rim and its mark for the rim's studs.
#pragma once

#include <QJsonObject>
#include <QString>

class QImage;

namespace SkinGen {

class CLookSheet;

// Draws the wheel an entry's "wheel" key describes over image; folder is where its prize file
// lies. False with the reason for a malformed key, an unknown look or a prize file that gives
// no prize.
bool DrawWheel(QImage& image, const QJsonObject& wheel, const QString& folder,
               const CLookSheet& sheet, QString* error);

}  // namespace SkinGen
