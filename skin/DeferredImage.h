// CDeferredImage: a skin picture whose size is read from its file's header when it is taken and
// whose pixels are decoded (through LoadSkinImage and its cache) the first time they are looked
// at, so that a window built hidden holds no decoded picture until it paints. Windows hold their
// large pictures, the background first, this way. User-interface thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// A strip of frames side by side (a button's states), taken as a CDeferredImage is, whose
// frames are decoded one at a time, each the first time it is looked at: a button drawn in one
// state holds that frame's pixels only. Each frame decoded from the file decodes the strip once
// and keeps its own part of it.
class CDeferredStrip {
  public:
    explicit CDeferredStrip(int frames) : m_frames(static_cast<size_t>(std::max(frames, 1))) {}

    // As CDeferredImage::Load; the frames decoded before go.
    bool Load(const std::string& path);
    void reset();

    explicit operator bool() const { return static_cast<bool>(m_strip); }
    // The whole strip's size, and a frame's (the width shared out, the rest left over).
    QSize size() const { return m_strip.size(); }
    int width() const { return m_strip.width(); }
    int height() const { return m_strip.height(); }
    QSize FrameSize() const;

    // Frame index's pixels, decoded now if they were not: null when no strip is held, the index
    // is not a frame's or the file's body does not decode.
    const QImage* Frame(int index) const;
    // Lets go of every decoded frame; the next look decodes again.
    void Drop();
    // How many frames are held decoded (tests).
    int DecodedFrames() const;

  private:
    mutable CDeferredImage m_strip;  // decoded only while a frame is cut out
    mutable std::vector<std::unique_ptr<QImage>> m_frames;
    mutable std::vector<bool> m_tried;  // a frame looked at since the strip was taken or dropped
};

// A window holding pictures that are decoded when it first paints and let go when it is hidden.
// DecodePictures decodes them now: a window about to show then paints without decoding (the
// lobby does it in idle time for the windows that show with its main window after the login).
class IDeferredPictures {
  public:
    virtual ~IDeferredPictures() = default;
    virtual void DecodePictures() const = 0;
};
