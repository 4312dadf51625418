/*
 * Decodes the first frame of a GIF held in memory through giflib. GifReader::Open() walks the
 * records up to the first frame, noting transparency on the way, and fixes the canvas size and
 * colour map; Decode() continues from that position. It first collects the palette indices at the
 * held size, then turns them into colours and sends the rows to the receiver. The giflib handle
 * can only move forward, so Open() must succeed first and Decode() can run once per reader.
 */
#include "platform/imaging/PictureDecoders.h"

#include <gif_lib.h>

#include <cstring>
#include <vector>

namespace nimbrel::decoders {

namespace {

struct MemorySource {
    const uint8_t* data { nullptr };
    size_t size { 0 };
    size_t offset { 0 };
};

// The read callback for giflib. Near the end it returns fewer bytes than asked for, and 0 at the
// end, which giflib treats as a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<MemorySource*>(gif->UserData);
    if (length <= 0)
        return 0;
    size_t count = std::min(static_cast<size_t>(length), source->size - source->offset);
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
    return static_cast<int>(count);
}

// The first frame of a GIF: its canvas, the frame's place on it and the transparent index.
class GifReader {
public:
    GifReader(const uint8_t* data, size_t size) : m_source { data, size, 0 } { }
    ~GifReader()
    {
        // Also releases the colour maps, and runs when Open() failed halfway; there is nothing to
        // close if DGifOpen() itself failed.
        if (m_gif)
            DGifCloseFile(m_gif, nullptr);
    }

    // Reads up to the first frame's descriptor.
    bool Open(PictureInfo& info)
    {
        int error = 0;
        m_gif = DGifOpen(&m_source, &ReadFromMemory, &error);
        if (!m_gif)
            return false;
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
                return false;
            if (type == IMAGE_DESC_RECORD_TYPE)
                break;
            if (type == EXTENSION_RECORD_TYPE) {
                if (!SkipExtension())
                    return false;
            } else {
                // The end of the stream (or junk) before any frame: no picture.
                return false;
            }
        }
        if (DGifGetImageDesc(m_gif) == GIF_ERROR)
            return false;
        const GifImageDesc& frame = m_gif->Image;
        // The frame is checked apart from the canvas because the line buffer in Decode() has the
        // frame's width.
        if (frame.Width <= 0 || frame.Height <= 0 || !IsSourceSizeAllowed(frame.Width, frame.Height))
            return false;
        // A canvas without a size reaches to the frame's far edge: left 10 and width 50 give 60.
        m_width = m_gif->SWidth > 0 ? m_gif->SWidth : frame.Left + frame.Width;
        m_height = m_gif->SHeight > 0 ? m_gif->SHeight : frame.Top + frame.Height;
        if (!IsSourceSizeAllowed(m_width, m_height))
            return false;
        // The frame's own colour map takes precedence over the one for the whole file.
        m_colors = frame.ColorMap ? frame.ColorMap : m_gif->SColorMap;
        if (!m_colors || !m_colors->Colors || m_colors->ColorCount <= 0)
            return false;
        info.width = m_width;
        info.height = m_height;
        info.hasAlpha = m_transparent >= 0;
        info.format = PictureFormat::Gif;
        return true;
    }

    // The frame is held whole (its rows may come interlaced), at the wanted size: of
    // each line read, only the pixels the held picture keeps are taken.
    bool Decode(Size wanted, const RowReceiver& receive)
    {
        const GifImageDesc& frame = m_gif->Image;
        const int frameWidth = frame.Width;
        const int frameHeight = frame.Height;
        const Size held = HeldSize(m_width, m_height, wanted);
        const std::vector<int> columns = NearestSourcePositions(m_width, held.width);
        const std::vector<int> rows = NearestSourcePositions(m_height, held.height);
        // Maps a canvas line to the held row that shows it; -1 marks lines that are not kept.
        std::vector<int> heldRowOf(static_cast<size_t>(m_height), -1);
        for (int i = held.height - 1; i >= 0; --i)
            heldRowOf[static_cast<size_t>(rows[i])] = i;
        std::vector<GifPixelType> line(static_cast<size_t>(frameWidth));
        std::vector<GifPixelType> indices(static_cast<size_t>(held.width) * held.height, 0);
        auto readLine = [&](int frameY) {
            // Each line has to be read even when it is dropped, since giflib decompresses them in
            // sequence.
            if (DGifGetLine(m_gif, line.data(), frameWidth) == GIF_ERROR)
                return false;
            const int y = frame.Top + frameY;
            // The frame may reach beyond the canvas, so the line is checked before it is looked
            // up.
            const int i = y >= 0 && y < m_height ? heldRowOf[static_cast<size_t>(y)] : -1;
            if (i >= 0) {
                GifPixelType* out = indices.data() + static_cast<size_t>(i) * held.width;
                for (int j = 0; j < held.width; ++j) {
                    // Columns are canvas positions; subtracting the frame's left edge gives the
                    // position in the line, which may lie outside it.
                    const int x = columns[j] - frame.Left;
                    if (x >= 0 && x < frameWidth)
                        out[j] = line[static_cast<size_t>(x)];
                }
            }
            return true;
        };
        if (frame.Interlace) {
            // Interlaced lines are stored in four passes. With a height of 8 they arrive as 0,
            // then 4, then 2 and 6, then 1, 3, 5 and 7.
            static constexpr int Starts[] = { 0, 4, 2, 1 };
            static constexpr int Steps[] = { 8, 8, 4, 2 };
            for (int pass = 0; pass < 4; ++pass)
                for (int y = Starts[pass]; y < frameHeight; y += Steps[pass])
                    if (!readLine(y))
                        return false;
        } else {
            for (int y = 0; y < frameHeight; ++y)
                if (!readLine(y))
                    return false;
        }

        uint32_t palette[256];
        for (int i = 0; i < 256; ++i) {
            // A map may have fewer than 256 colours, but an index byte can hold any value up to
            // 255; the rest become opaque black.
            if (i < m_colors->ColorCount) {
                const GifColorType& c = m_colors->Colors[i];
                palette[i] = 0xFF000000u | uint32_t { c.Red } << 16 | uint32_t { c.Green } << 8 | c.Blue;
            } else {
                palette[i] = 0xFF000000u;
            }
        }
        // Done after the palette is filled, or the colour would overwrite it. Zero is fully
        // transparent.
        if (m_transparent >= 0 && m_transparent < 256)
            palette[m_transparent] = 0;
        // Canvas outside the frame shows the background colour, or nothing when the picture has transparency.
        uint32_t background = 0;
        if (m_transparent < 0 && m_gif->SColorMap && m_gif->SBackGroundColor >= 0 && m_gif->SBackGroundColor < m_gif->SColorMap->ColorCount) {
            const GifColorType& c = m_gif->SColorMap->Colors[m_gif->SBackGroundColor];
            background = 0xFF000000u | uint32_t { c.Red } << 16 | uint32_t { c.Green } << 8 | c.Blue;
        } else if (m_transparent < 0) {
            background = 0xFF000000u;
        }

        // Called only after the whole frame has been read, so a damaged frame fails before the
        // receiver gets anything.
        if (!receive.begin(held.width, held.height))
            return false;
        std::vector<uint32_t> row(static_cast<size_t>(held.width));
        for (int i = 0; i < held.height; ++i) {
            const int frameY = rows[i] - frame.Top;
            const bool rowInFrame = frameY >= 0 && frameY < frameHeight;
            const GifPixelType* source = indices.data() + static_cast<size_t>(i) * held.width;
            for (int j = 0; j < held.width; ++j) {
                const int x = columns[j] - frame.Left;
                // The position decides here, not the index: pixels outside the frame still hold
                // index 0, which may be a real colour.
                row[j] = rowInFrame && x >= 0 && x < frameWidth ? palette[source[j]] : background;
            }
            if (!receive.row(i, row.data()))
                return false;
        }
        return true;
    }

private:
    // Passes over one extension but keeps the transparent index from a graphics control block.
    // When several come before the frame, the last one that can be read counts.
    bool SkipExtension()
    {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR)
            return false;
        // The first byte of a block is its length, and the data giflib needs for the control block
        // is the four bytes after it.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            GraphicsControlBlock control {};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                m_transparent = control.TransparentColor;
        }
        // Reads the remaining sub-blocks until giflib gives null; otherwise the next record type
        // would be read from the middle of the extension.
        while (block) {
            if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
                return false;
        }
        return true;
    }

    // giflib holds a pointer to this member and advances its offset through the callback, so it
    // must stay in place while m_gif is open.
    MemorySource m_source;
    GifFileType* m_gif { nullptr };
    // Points into data owned by m_gif and is not freed here.
    ColorMapObject* m_colors { nullptr };
    int m_transparent { NO_TRANSPARENT_COLOR };
    int m_width { 0 };
    int m_height { 0 };
};

}

// Stops at the frame's descriptor, so no pixels are decompressed and damage in them goes unnoticed
// here.
bool ReadGifInfo(const uint8_t* data, size_t size, PictureInfo& info)
{
    GifReader reader(data, size);
    return reader.Open(info);
}

bool DecodeGif(const uint8_t* data, size_t size, Size wanted, const RowReceiver& receive)
{
    GifReader reader(data, size);
    PictureInfo info;
    return reader.Open(info) && reader.Decode(wanted, receive);
}

}
