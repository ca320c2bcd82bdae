#pragma once

// The header probes behind readImageHeader(), one source file per format
// family: signature checks that need more than a prefix, and readers that
// fill in a header from the few bytes the format's structure points to.
// Sizes go through setSize(), so a probe that finds too little leaves the
// header 0 x 0.

#include "HeaderProbeSupport.h"

namespace orlin::imageio::probe {

void readJpeg(ByteSource &source, ImageHeader &header);

void readPng(ByteSource &source, const QByteArray &head, ImageHeader &header);

void readTiff(ByteSource &source, const QByteArray &head, ImageHeader &header);

void readDibSize(const QByteArray &b, qsizetype at, ImageHeader &header);
bool looksLikeHeaderlessDib(const QByteArray &b);

constexpr qint64 kPcxHeaderSize = 128;

bool looksLikePcx(const QByteArray &b);
void readPcxSize(const QByteArray &pcxHeader, ImageHeader &header);
void readDcx(ByteSource &source, const QByteArray &head, ImageHeader &header);

const char kJp2Signature[] = "\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A";
constexpr qsizetype kJp2SignatureSize = 12;

void readJ2kCodestreamSize(ByteSource &source, qint64 at, ImageHeader &header);
void readJp2(ByteSource &source, ImageHeader &header);

// An ISO base media file (ftyp box first) whose brands name HEIF or AVIF.
bool looksLikeHeif(const QByteArray &head);
// Size after the image's own rotation and mirroring, which a HEIF decode
// applies; exifOrientation stays 0, since HEIF's EXIF orientation only
// describes what those transforms already do.
void readHeif(ByteSource &source, ImageHeader &header);

// "RIFF" size "WEBP".
bool looksLikeWebP(const QByteArray &head);
void readWebP(ByteSource &source, ImageHeader &header);

// Camera RAW files recognisable by their first bytes (CR2, CR3, RAF, ORF,
// RW2, and TIFF files carrying a DNG version). Others (NEF, ARW, PEF, ...)
// are plain TIFF by content and are read as RAW by their extension.
bool looksLikeRaw(ByteSource &source, const QByteArray &head);
// The RAW's real size (as LibRaw develops it, before its orientation) and
// its orientation as the EXIF value that turns it upright. A TIFF LibRaw
// cannot open is measured as a TIFF instead, its format set to Tiff.
void readRaw(ByteSource &source, ImageHeader &header);

}  // namespace orlin::imageio::probe
