// Process-wide caches of head pictures, item pictures and game modules, and the chat-channel
// colours of the lobby skin. A failed load is cached as null and never retried. What the caches
// hand out belongs to them. User-interface thread only.
#pragma once

#include <QImage>
#include <string>

#include "util/Color.h"

// "<program dir>head\<id>.png", loaded on first request; null when it cannot be loaded.
const QImage* GetHeadImage(int id);
// "<program dir>prop\<id>.png", likewise.
const QImage* GetPropImage(int id);
// Delete every cached picture; pictures handed out earlier become invalid.
void FreeHeadImages();
void FreePropImages();

// The suffix of game modules on this platform.
inline constexpr const char kModuleSuffix[] = ".so";
// "<program dir>games/<name>/<name>.so", loaded once (RTLD_NOW | RTLD_LOCAL) and kept until the
// process ends; null when it cannot be loaded, and for a name that is not a single file name.
void* GetGameModule(const std::string& name);

// The colour of a chat channel; white when the skin gave it none.
COLORREF GetChannelColor(int channel);
void SetChannelColor(int channel, COLORREF colour);
