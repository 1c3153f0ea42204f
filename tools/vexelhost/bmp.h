// 24-bit uncompressed BMP files, the plug-in's own frame layout: rows of
// 3-byte BGR pixels padded to 4 bytes, bottom-up or top-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/vexelhost/frames.h"

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpInfoHeaderBytes = 40;
constexpr size_t kBmpHeadBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;

struct BmpLayout {
  FrameGeometry geometry;
  bool topDown = false;
  uint32_t dataOffset = 0;  // where the pixel rows start in the file
};

// Reads the headers from the first bytes of a file (`head`, `headLength` of
// them, at most kBmpHeadBytes are looked at) and checks that the pixel rows
// they describe lie within `fileLength`. On failure `problem` says why.
bool ParseBmpHead(const uint8_t* head, size_t headLength, uint64_t fileLength, BmpLayout* layout,
                  std::string* problem);

// A BMP file read whole: its layout and its pixel rows as the file holds them.
struct BmpImage {
  BmpLayout layout;
  std::vector<uint8_t> pixels;  // layout.geometry.bytes
};

// Reads a file open for binary reading from its start: the headers, checked
// against the file's length before anything is allocated, then the rows. On
// failure `problem` is the line vexelhost prints about the file.
bool ReadBmp(FILE* file, BmpImage* image, std::string* problem);

// The 54 header bytes of a file holding `geometry`'s rows right after them.
std::vector<uint8_t> MakeBmpHead(const FrameGeometry& geometry, bool topDown);
