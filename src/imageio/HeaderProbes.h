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

}  // namespace orlin::imageio::probe
