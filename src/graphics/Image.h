#pragma once

#include "platform/drawing/DrawTarget.h"
#include "platform/imaging/ImageSink.h"
#include "platform/drawing/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

struct ZipEntryInfo;
struct ZipHandle;

// An RGB565 bitmap in the back buffer's own layout, as every picture and back buffer
// of the system is made; an empty surface when the size cannot be allocated.
Surface CreateDib16(int width, int height);

// A picture of the user interface: RGB565 pixels with an optional alpha layer, drawn
// by the raster routines without conversion.
class Image {
public:
    // No pixels, empty cache key.
    Image() = default;
    // A blank picture of that size, rendered at once.
    Image(int width, int height);
    // A decoded picture, rendered at once at the picture's own size (scaled down to
    // the picture caps when larger). When the decode fails the image has no pixels
    // (HasPixels() is false).
    explicit Image(std::unique_ptr<DecodedPicture> picture);
    virtual ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // An image over another surface's pixels (a back buffer), without copying; it frees
    // nothing of them. The surface must outlive the image.
    static std::unique_ptr<Image> FromSurface(Surface& surface);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The decoded picture's own size, before any halving.
    int SourceWidth() const { return m_sourceWidth; }
    int SourceHeight() const { return m_sourceHeight; }
    bool HasPixels() const { return m_surface.IsValid(); }
    bool HasAlpha() const { return m_surface.HasAlpha(); }
    // The pixels, to paint into or read; empty before Render.
    Surface& GetSurface() { return m_surface; }
    const Surface& GetSurface() const { return m_surface; }

    // Size to render at, and the picture's own size; set before Render (loaders use these).
    void SetSize(int width, int height);
    void SetSourceSize(int width, int height);
    // Both for a decoded picture of that own size: the size to render at is the same,
    // or for a picture beyond the caps the largest allowed size of its aspect, so a
    // photo of any size decodes scaled down rather than not at all.
    void SetPictureSize(int width, int height);
    // Takes pixels made elsewhere (the image cache); the size follows the surface.
    void AdoptSurface(Surface&& surface);
    // Keeps a decoded picture to be turned into pixels by the next Render.
    void SetDecodedPicture(std::unique_ptr<DecodedPicture> picture);
    bool HasDecodedPicture() const { return m_decoded != nullptr; }

    const std::u16string& CacheKey() const { return m_cacheKey; }
    void SetCacheKey(std::u16string key) { m_cacheKey = std::move(key); }
    bool IsLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    bool IsLoadedFromCache() const { return m_loadedFromCache; }
    void SetLoadedFromCache(bool fromCache) { m_loadedFromCache = fromCache; }

    // Loading pictures. A theme member is looked up in the image cache first,
    // then decoded from the archive and written to the cache; a picture file is
    // looked up in the cache but never written to it. Every loader gives no
    // image (or false) when the picture cannot be decoded into pixels.
    // The caller finds the member's entry in the archive (null when it has none:
    // a cached picture of that name still loads).
    static std::unique_ptr<Image> FromArchive(std::u16string_view archiveName, ZipHandle* archive, std::u16string_view member,
        const ZipEntryInfo* entry);
    static std::unique_ptr<Image> FromFile(std::u16string_view path);
    // Fills an empty image from a file: ".jpg" and ".jpeg" (exactly so) through LoadJpeg, others by their content.
    bool Load(std::u16string_view path);
    bool LoadJpeg(std::u16string_view path);
    // Decodes a picture held in memory (after looking in the image cache, with
    // sourceFile as for LoadCache); on success the image keeps the bytes until Render.
    bool LoadFromBuffer(std::string buffer, std::u16string_view sourceFile = {});
    // Takes the pixels from the image cache file of the cache key. A cache file
    // older than sourceFile (when given) is a miss, and so is every file while
    // the cache switch says no.
    bool LoadCache(std::u16string_view sourceFile = {});
    // Writes the pixels to the image cache file of the cache key; false when nothing was written.
    bool SaveCache() const;
    // The picture with its mirror image fading below it, 1.6 times as high; null when it cannot be made.
    std::unique_ptr<Image> MakeReflection() const;

    // Makes the pixels (halving the size once when the full size cannot be allocated) and
    // decodes a held picture into them, telling the decoder the size so it can reduce early. True when the image has pixels; false when none
    // could be made or the decode failed, and then the image has no pixels.
    bool Render();

    // Draws into the target (the clip is in the target's coordinates and narrows the
    // target's own). Without an alpha layer: dest when stretched, else natural size at
    // dest's top-left, with constant alpha. With an alpha layer: natural size at dest's
    // top-left, cut to dest, blended per pixel with alpha as global alpha. Alpha 0 draws nothing.
    void Draw(DrawTarget& target, const Rect& dest, const Rect& clip, bool stretch, bool keepAspect, int alpha) const;
    void DrawAt(DrawTarget& target, int x, int y, const Rect& clip) const;
    void DrawAtAlpha(DrawTarget& target, int x, int y, const Rect& clip, int alpha) const;
    // Natural size centred in the rectangle.
    void DrawCentered(DrawTarget& target, const Rect& rect, const Rect& clip) const;
    // Natural size centred when it fits, else shrunk (keeping its aspect) and centred.
    void DrawFitted(DrawTarget& target, const Rect& rect, const Rect& clip) const;
    // The picture as a card turned about a vertical axis (see RasterBlitPerspective);
    // anchor 0 left, 1 centre, 2 right.
    void DrawPerspective(DrawTarget& target, const Rect& dest, const Rect& clip, int depth, int anchor) const;

    // Memory the pixels take (width * height * 3 with an alpha layer, * 2 without); logs a
    // line "key - w: .. h: .. - size: ..o bytes" in developer mode.
    int LogSize() const;

    // Called after each buffer of rows a decode hands over while the count of converted
    // rows is a multiple of 50 (0 included, and also after buffers whose rows were all
    // skipped while shrinking), so that a long decode can show progress. Null (as
    // the program leaves it): nothing.
    using ProgressHandler = void (*)();
    static void SetDecodeProgressHandler(ProgressHandler handler);
    static ProgressHandler DecodeProgressHandler();

    // Whether cached pixels may be used: the user can turn the image cache off,
    // and the user settings, a layer above, answer through this once they
    // register. Null: always. Writing the cache is never switched off.
    using CacheSwitch = bool (*)();
    static void SetCacheSwitch(CacheSwitch cacheSwitch);

private:
    Surface m_surface;
    std::unique_ptr<DecodedPicture> m_decoded;
    std::u16string m_cacheKey;
    int m_width { 0 };
    int m_height { 0 };
    int m_sourceWidth { 0 };
    int m_sourceHeight { 0 };
    bool m_loading { false };
    bool m_loadedFromCache { false };
};

// Scales width by height to fit maximumWidth by maximumHeight keeping the aspect ratio
// (a smaller size is enlarged); a zero size stays unchanged.
void FitSize(int maximumWidth, int maximumHeight, int& width, int& height);

}
