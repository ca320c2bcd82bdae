#include "JpegSource.h"

#include <jerror.h>

namespace orlin::imageio::detail {

namespace {

// Large enough that a photo costs few reads, small enough not to matter.
constexpr qint64 kBufferSize = 64 * 1024;

struct CursorSource {
    jpeg_source_mgr pub;  // first, so libjpeg's pointer is also ours
    ByteCursor *cursor;
    JOCTET *buffer;
    bool startOfData;
};

CursorSource *sourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<CursorSource *>(cinfo->src); }

void initSource(j_decompress_ptr cinfo) { sourceOf(cinfo)->startOfData = true; }

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    CursorSource *src = sourceOf(cinfo);
    qint64 got = src->cursor->read(src->buffer, kBufferSize);
    if (got <= 0) {
        if (src->startOfData)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // An end of image the decoder can stop at; the warning tells the
        // reader that what follows is padding, not picture.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = JOCTET(0xFF);
        src->buffer[1] = JOCTET(JPEG_EOI);
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(got);
    src->startOfData = false;
    return TRUE;
}

// Segments libjpeg does not want (most APPn) are stepped over in the
// source without reading them.
void skipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    CursorSource *src = sourceOf(cinfo);
    const auto wanted = size_t(count);
    if (wanted <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += wanted;
        src->pub.bytes_in_buffer -= wanted;
        return;
    }
    src->cursor->skip(qint64(wanted - src->pub.bytes_in_buffer));
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = 0;
}

void termSource(j_decompress_ptr) {}

}  // namespace

void readJpegFrom(j_decompress_ptr cinfo, ByteCursor &cursor)
{
    auto alloc = [cinfo](size_t bytes) {
        return (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, bytes);
    };
    auto *src = static_cast<CursorSource *>(alloc(sizeof(CursorSource)));
    src->buffer = static_cast<JOCTET *>(alloc(size_t(kBufferSize)));
    src->cursor = &cursor;
    src->startOfData = true;
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    cinfo->src = &src->pub;
}

}  // namespace orlin::imageio::detail
