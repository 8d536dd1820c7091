// CDeferredImage: a skin picture whose size is read from its file's header when it is taken and
// whose pixels are decoded (through LoadSkinImage and its cache) the first time they are looked
// at, so that a window built hidden holds no decoded picture until it paints. Windows hold their
// large pictures, the background first, this way. User-interface thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>
#include <string>

class CDeferredImage {
  public:
    CDeferredImage() = default;
    // An image decoded already (or none), as SkinLoadImage returns it.
    CDeferredImage(std::unique_ptr<QImage> image);  // NOLINT(google-explicit-constructor)
    CDeferredImage& operator=(std::unique_ptr<QImage> image);
    CDeferredImage(CDeferredImage&&) = default;
    CDeferredImage& operator=(CDeferredImage&&) = default;
    CDeferredImage(const CDeferredImage&) = delete;
    CDeferredImage& operator=(const CDeferredImage&) = delete;

    // Takes the file (a '\' data path, found without regard to case) when its header names an
    // image of a known size: true. Otherwise false, and nothing is held.
    bool Load(const std::string& path);
    void reset();

    // Whether a picture is held; its size, without decoding it.
    explicit operator bool() const { return m_held; }
    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }

    // The pixels, decoded now if they were not: null (get) or a null image (*, ->) when none is
    // held or the file's body does not decode.
    const QImage* get() const;
    const QImage& operator*() const;
    const QImage* operator->() const { return &**this; }
    // Lets go of the pixels of a picture taken from its file; the next look decodes it again.
    // A picture handed in decoded has no file to come back from and stays.
    void Drop();
    // Whether the pixels have been looked at since the picture was taken or dropped (tests).
    bool IsDecoded() const { return m_decoded; }

  private:
    std::string m_path;
    QSize m_size;
    bool m_held = false;
    mutable bool m_decoded = false;
    mutable std::unique_ptr<QImage> m_image;
};

// A window holding pictures that are decoded when it first paints and let go when it is hidden.
// DecodePictures decodes them now: a window about to show then paints without decoding (the
// lobby does it in idle time for the windows that show with its main window after the login).
class IDeferredPictures {
  public:
    virtual ~IDeferredPictures() = default;
    virtual void DecodePictures() const = 0;
};
