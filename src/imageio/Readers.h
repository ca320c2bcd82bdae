#pragma once

// The format readers behind loadImage(). Each reads the first image of its
// source, honours what it can of the options (every reader reports
// progress, stops when options.cancel is set, and shrinks while decoding
// where the format allows) and never throws.
//
// A reader hands every row it decodes to the sink (see RowSink.h) and
// returns the status, error and full size without an image: the loader
// finishes the sink, filling the rows the reader never put with
// options.background. A reader calls sink.start() before its first row and
// fails with "image too large" when the sink refuses. Partial means some
// rows were put and the file failed after; Failed means no row was put.

#include "ByteSource.h"
#include "ImageLoader.h"
#include "RowSink.h"

namespace orlin::imageio::detail {

LoadResult readJpeg(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readPng(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readJpeg2000(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readGif(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readTiff(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readBmp(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readPcx(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readDcx(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readHeif(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readWebP(ByteSource &source, const LoadOptions &options, RowSink &sink);
LoadResult readRaw(ByteSource &source, const LoadOptions &options, RowSink &sink);

}  // namespace orlin::imageio::detail
