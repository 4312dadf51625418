/*
 * Turns an encoded picture in a stream into a small image. The stream is measured and rewound,
 * read into memory, decoded and reduced to a thumbnail of the fitted size. The result is handed
 * over only once that thumbnail has pixels.
 */
#include "graphics/PictureStream.h"

#include "graphics/Image.h"
#include "platform/imaging/Imaging.h"

#include <string>

namespace nimbrel {

namespace {

// No contact picture is read beyond this many bytes (the finest camera photos stay below it).
constexpr uint32_t MaxStreamPictureBytes = 64u << 20;

}

HResult GetStreamSize(ByteStream* stream, uint32_t* size)
{
    if (!stream || !size)
        return ResultFail;
    uint64_t end = 0;
    HResult result = stream->Seek(0, SeekOrigin::End, &end);
    if (!Succeeded(result))
        return result;
    *size = static_cast<uint32_t>(end);
    // Without this rewind the Read in LoadThumbnailFromStream would start at the end of the
    // stream.
    return stream->Seek(0, SeekOrigin::Begin, nullptr);
}

HResult LoadThumbnailFromStream(ByteStream* stream, std::unique_ptr<Image>* image, int maximumWidth, int maximumHeight)
{
    // Reset before the checks, so a failure cannot leave the caller an earlier picture.
    if (image)
        image->reset();
    if (!stream || !image)
        return ResultFail;
    uint32_t size = 0;
    HResult result = GetStreamSize(stream, &size);
    if (!Succeeded(result))
        return result;
    // Checked before the buffer is allocated, because size alone sets how much memory it takes.
    if (size == 0 || size > MaxStreamPictureBytes)
        return ResultFail;
    std::string bytes(size, '\0');
    size_t read = 0;
    result = stream->Read(bytes.data(), bytes.size(), &read);
    if (!Succeeded(result))
        return result;
    // Cuts off the zero filler when fewer bytes arrived than were asked for.
    bytes.resize(read);
    std::unique_ptr<Picture> picture = Picture::FromBuffer(std::move(bytes));
    if (!picture)
        return ResultFail;
    ImageInfo info = picture->Info();
    if (info.width == 0 || info.height == 0)
        return ResultFail;
    int width = info.width;
    int height = info.height;
    FitSize(maximumWidth, maximumHeight, width, height);
    std::unique_ptr<Picture> thumbnail = picture->GetThumbnail(width, height);
    if (!thumbnail)
        return ResultFail;
    picture.reset();
    auto made = std::make_unique<Image>(std::move(thumbnail));
    // A thumbnail that could not be turned into pixels is no thumbnail.
    if (!made->HasPixels())
        return ResultFail;
    *image = std::move(made);
    return ResultOk;
}

}
