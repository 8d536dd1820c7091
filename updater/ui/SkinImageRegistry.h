// SkinImageRegistry: the process's one registry of the updater's skin. Each atlas file (XML)
// names one PNG and cuts it into named sub-images; the registry keeps every PNG once, by path,
// and every sub-image under "<atlas prefix>.<name>". Widgets keep names, not files, and fetch
// their SkinImage records again after every Clear (the skin switch).
//
// Atlas file: the first element names the image and the prefix,
//   <Skin Imagefile="mainframe.png" Name="mainframe" RelativePath="1">
//     <Image Name="bkg" XPos="0" YPos="0" Width="460" Height="187"/>
//   </Skin>
// RelativePath non-zero: the image is the file of that name in the atlas's own folder. Else a
// relative Imagefile is taken below the program folder. Text is GBK.
//
// User-interface thread only; no lock.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "updater/ui/QDImage.h"

class TiXmlDocument;

class SkinImageRegistry {
  public:
    // The registry of the process, made at the first call.
    static SkinImageRegistry& Instance();

    SkinImageRegistry() = default;
    ~SkinImageRegistry() { Clear(); }
    SkinImageRegistry(const SkinImageRegistry&) = delete;
    SkinImageRegistry& operator=(const SkinImageRegistry&) = delete;

    // Loads one atlas file (a '\' data path, found without regard to case). False when it
    // cannot be read or parsed, or when ParseSkinFile fails.
    bool LoadSkinFile(const std::string& path);
    // The same for atlas text that was read from path.
    bool LoadSkinData(std::string_view xml, const std::string& path);
    // Registers the atlas of a parsed document; resource mode takes the image from the
    // program's resources (":/QDBIN/<file name>"). False when the image cannot be loaded or the
    // atlas element has no child; true otherwise. A name that exists keeps its first entry.
    bool ParseSkinFile(const TiXmlDocument& document, const std::string& atlasPath,
                       bool resourceMode);

    // The sub-image of that full name, or null. Invalid after Clear.
    const SkinImage* FindImage(const std::string& fullName) const;
    // Deletes every image and sub-image.
    void Clear();

    size_t ImageCount() const { return m_images.size(); }
    size_t SubImageCount() const { return m_subImages.size(); }
    const std::map<std::string, std::unique_ptr<SkinImage>>& SubImages() const {
        return m_subImages;
    }

    // A new image of that size (transparent), or null when it cannot be made.
    static std::unique_ptr<QDImage> CreateImage(int width, int height);
    // Decodes an 8-bit RGBA PNG file; null for any other kind, a damaged file or a missing one.
    // Each pixel keeps its alpha A; each colour c is stored as (c * A) >> 8.
    static std::unique_ptr<QDImage> LoadPngImage(const std::string& path);
    // The same from the resource ":/QDBIN/<name>".
    static std::unique_ptr<QDImage> LoadPngResource(const std::string& name);
    // The same from PNG bytes in memory.
    static std::unique_ptr<QDImage> DecodePng(const unsigned char* data, size_t size);

    // Images larger than this either way are refused before any pixel memory is taken.
    static constexpr int kMaxImageSide = 8192;

  private:
    std::map<std::string, std::unique_ptr<QDImage>> m_images;
    std::map<std::string, std::unique_ptr<SkinImage>> m_subImages;
};
