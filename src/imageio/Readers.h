#pragma once

// The format readers behind loadImage(). Each reads the first image of the
// file at path, honours what it can of the options (every reader reports
// progress, fills undecoded pixels with options.background and stops when
// options.cancel is set; only JPEG and JPEG 2000 shrink while decoding) and
// never throws.

#include "ImageLoader.h"

namespace orlin::imageio::detail {

LoadResult readJpeg(const QString &path, const LoadOptions &options);
LoadResult readPng(const QString &path, const LoadOptions &options);
LoadResult readJpeg2000(const QString &path, const LoadOptions &options);
LoadResult readGif(const QString &path, const LoadOptions &options);
LoadResult readTiff(const QString &path, const LoadOptions &options);
LoadResult readBmp(const QString &path, const LoadOptions &options);
LoadResult readPcx(const QString &path, const LoadOptions &options);
LoadResult readDcx(const QString &path, const LoadOptions &options);

}  // namespace orlin::imageio::detail
