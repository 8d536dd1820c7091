/*
 * Turns atlas XML into sub-image records that are looked up by name. LoadSkinFile reads the text
 * whole, LoadSkinData parses it with TinyXML, and ParseSkinFile finds or loads the PNG before it
 * registers the rectangles cut from it. The pixels belong to m_images, while each sub-image only
 * borrows a pointer to them. FindImage afterwards answers from memory and touches no file.
 */
#include "updater/ui/SkinImageRegistry.h"

#include <tinyxml.h>

#include <fstream>

#include "updater/Core/FilePath.h"
#include "util/CodePage.h"

namespace {

// Atlas files are a few kilobytes.
constexpr std::streamoff kMaxAtlasBytes = 4 << 20;

std::string Utf8Attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value != nullptr ? AnsiToUtf8(value) : std::string();
}

// A missing or non-numeric attribute reads as 0: without XPos a sub-image starts at the left edge,
// and without RelativePath the atlas is not relative.
int IntAttribute(const TiXmlElement& element, const char* name) {
    int value = 0;
    if (element.QueryIntAttribute(name, &value) != TIXML_SUCCESS) value = 0;
    return value;
}

// Where an atlas's image is looked for: beside the atlas with RelativePath, else a relative
// name below the program folder (not the current folder, which the program does not choose).
// Resources are named as written.
std::string AtlasImagePath(const std::string& atlasPath, const std::string& imageFile,
                           bool relative, bool resourceMode) {
    if (resourceMode) return imageFile;
    if (relative) return GetFolderPart(atlasPath) + GetFileNamePart(imageFile);
    // A leading slash of either kind counts as absolute. Such a name, like an empty one, is
    // returned unchanged.
    const bool absolute = !imageFile.empty() && (imageFile[0] == '/' || imageFile[0] == '\\');
    return imageFile.empty() || absolute ? imageFile : MakeProgramPath(imageFile);
}

}  // namespace

SkinImageRegistry& SkinImageRegistry::Instance() {
    static SkinImageRegistry registry;
    return registry;
}

bool SkinImageRegistry::LoadSkinFile(const std::string& path) {
    std::ifstream file(FindFileNoCase(path), std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaxAtlasBytes) return false;
    file.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.read(text.data(), size)) return false;
    // The path goes on as it was given, not as the search without regard to case found it;
    // ParseSkinFile derives the image's place from it.
    return LoadSkinData(text, path);
}

bool SkinImageRegistry::LoadSkinData(std::string_view xml, const std::string& path) {
    TiXmlDocument document;
    const std::string text(xml);  // the parser wants a terminated string
    // The legacy encoding keeps TinyXML from reading the bytes as UTF-8, so Utf8Attribute receives
    // them still in their code page and converts them once.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (document.Error()) return false;
    return ParseSkinFile(document, path, false);
}

bool SkinImageRegistry::ParseSkinFile(const TiXmlDocument& document, const std::string& atlasPath,
                                      bool resourceMode) {
    const TiXmlElement* atlas = document.RootElement();
    if (atlas == nullptr) return false;
    const std::string imageFile = Utf8Attribute(*atlas, "Imagefile");
    const std::string prefix = Utf8Attribute(*atlas, "Name");

    const std::string path = AtlasImagePath(
        atlasPath, imageFile, IntAttribute(*atlas, "RelativePath") != 0, resourceMode);

    QDImage* image = nullptr;
    // The path is also the key: a second atlas that names the same path shares the pixels already
    // loaded.
    if (auto found = m_images.find(path); found != m_images.end()) {
        image = found->second.get();
    } else {
        std::unique_ptr<QDImage> loaded =
            resourceMode ? LoadPngResource(GetFileNamePart(imageFile)) : LoadPngImage(path);
        if (!loaded) return false;
        // Taken before the move. Moving the unique_ptr does not move the image, so the pointer
        // stays good for the sub-images below.
        image = loaded.get();
        m_images.emplace(path, std::move(loaded));
    }

    // Any node counts here, so an atlas that holds only a comment gets past this test, registers
    // nothing and returns true.
    if (atlas->FirstChild() == nullptr) return false;  // the image stays loaded
    // Element children only: a comment or text before the first sub-image is passed over.
    for (const TiXmlElement* element = atlas->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        auto sub = std::make_unique<SkinImage>();
        // Prefix "mainframe" and name "bkg" give the key "mainframe.bkg".
        sub->name = prefix + "." + Utf8Attribute(*element, "Name");
        sub->x = IntAttribute(*element, "XPos");
        sub->y = IntAttribute(*element, "YPos");
        sub->width = IntAttribute(*element, "Width");
        sub->height = IntAttribute(*element, "Height");
        sub->image = image;
        const std::string name = sub->name;
        m_subImages.emplace(name, std::move(sub));  // the first of a name stays
    }
    return true;
}

// The records are held by pointer, so a result stays valid while further atlases are loaded.
const SkinImage* SkinImageRegistry::FindImage(const std::string& fullName) const {
    const auto found = m_subImages.find(fullName);
    return found != m_subImages.end() ? found->second.get() : nullptr;
}

void SkinImageRegistry::Clear() {
    // Sub-images go first, so that no record is left pointing at a deleted image.
    m_subImages.clear();
    m_images.clear();
}
