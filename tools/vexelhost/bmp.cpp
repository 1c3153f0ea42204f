#include "tools/vexelhost/bmp.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t I32(const uint8_t* p) {
  const uint32_t u = U32(p);
  int32_t v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The file's length needs 64-bit offsets: the frame limit alone is 512 MiB.
int SeekTo(FILE* f, int64_t offset, int whence) {
#if defined(_WIN32)
  return _fseeki64(f, offset, whence);
#else
  return fseeko(f, static_cast<off_t>(offset), whence);
#endif
}
int64_t Position(FILE* f) {
#if defined(_WIN32)
  return _ftelli64(f);
#else
  return static_cast<int64_t>(ftello(f));
#endif
}

const char* CompressionName(uint32_t method) {
  switch (method) {
    case 1:
      return " (RLE8)";
    case 2:
      return " (RLE4)";
    case 3:
      return " (bit fields)";
    case 4:
      return " (JPEG)";
    case 5:
      return " (PNG)";
    default:
      return "";
  }
}

}  // namespace

bool ParseBmpHead(const uint8_t* head, size_t headLength, uint64_t fileLength, BmpLayout* layout,
                  std::string* problem) {
  if (headLength < 2 || head[0] != 'B' || head[1] != 'M') {
    *problem = "not a BMP file (no 'BM' signature)";
    return false;
  }
  if (headLength < kBmpHeadBytes || fileLength < kBmpHeadBytes) {
    *problem = "truncated: the BMP headers need " + std::to_string(kBmpHeadBytes) +
               " bytes, the file has " + std::to_string(fileLength);
    return false;
  }
  const uint32_t dataOffset = U32(head + 10);
  const uint32_t infoSize = U32(head + 14);
  if (infoSize < kBmpInfoHeaderBytes) {
    *problem = "unsupported BMP: info header of " + std::to_string(infoSize) +
               " bytes (at least 40 expected)";
    return false;
  }
  const int32_t width = I32(head + 18);
  const int32_t height = I32(head + 22);
  const uint16_t planes = U16(head + 26);
  const uint16_t bits = U16(head + 28);
  const uint32_t compression = U32(head + 30);
  if (bits != 24) {
    *problem = "not a 24-bit BMP: " + std::to_string(bits) + " bits per pixel";
    return false;
  }
  if (compression != 0) {
    *problem = "compressed BMP: method " + std::to_string(compression) +
               CompressionName(compression) + ", only uncompressed 24-bit is supported";
    return false;
  }
  if (planes != 1) {
    *problem = "invalid BMP: " + std::to_string(planes) + " planes (1 expected)";
    return false;
  }
  // Negative height marks top-down rows; widen first so INT32_MIN negates.
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  FrameGeometry geometry;
  std::string why;
  if (!MakeGeometry(width, rows, &geometry, &why)) {
    *problem = "invalid BMP size: " + why;
    return false;
  }
  const uint64_t headersEnd = kBmpFileHeaderBytes + uint64_t{infoSize};
  if (dataOffset < headersEnd) {
    *problem = "invalid BMP: pixel data offset " + std::to_string(dataOffset) +
               " lies inside the headers (" + std::to_string(headersEnd) + " bytes)";
    return false;
  }
  const uint64_t end = uint64_t{dataOffset} + geometry.bytes;
  if (end > fileLength) {
    *problem = "truncated: " + std::to_string(width) + "x" + std::to_string(rows) +
               " pixels need " + std::to_string(geometry.bytes) + " bytes at offset " +
               std::to_string(dataOffset) + ", the file has " + std::to_string(fileLength) +
               " bytes";
    return false;
  }
  layout->geometry = geometry;
  layout->topDown = height < 0;
  layout->dataOffset = dataOffset;
  return true;
}

bool ReadBmp(FILE* file, BmpImage* image, std::string* problem) {
  if (SeekTo(file, 0, SEEK_END) != 0) {
    *problem = "cannot read: " + std::string(std::strerror(errno));
    return false;
  }
  const int64_t length = Position(file);
  if (length < 0 || SeekTo(file, 0, SEEK_SET) != 0) {
    *problem = "cannot read: " + std::string(std::strerror(errno));
    return false;
  }
  uint8_t head[kBmpHeadBytes] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  if (!ParseBmpHead(head, got, static_cast<uint64_t>(length), &image->layout, problem)) {
    return false;
  }
  const size_t bytes = image->layout.geometry.bytes;
  try {
    image->pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    *problem = "not enough memory for its pixels";
    return false;
  }
  if (SeekTo(file, image->layout.dataOffset, SEEK_SET) != 0 ||
      std::fread(image->pixels.data(), 1, bytes, file) != bytes) {
    *problem = "truncated while reading its pixels";
    return false;
  }
  return true;
}

std::vector<uint8_t> MakeBmpHead(const FrameGeometry& geometry, bool topDown) {
  std::vector<uint8_t> head(kBmpHeadBytes, 0);
  uint8_t* p = head.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<uint32_t>(kBmpHeadBytes + geometry.bytes));
  Put32(p + 10, static_cast<uint32_t>(kBmpHeadBytes));
  Put32(p + 14, static_cast<uint32_t>(kBmpInfoHeaderBytes));
  Put32(p + 18, static_cast<uint32_t>(geometry.width));
  const int32_t height = topDown ? -geometry.height : geometry.height;
  Put32(p + 22, static_cast<uint32_t>(height));
  Put16(p + 26, 1);
  Put16(p + 28, 24);
  Put32(p + 34, static_cast<uint32_t>(geometry.bytes));
  Put32(p + 38, 2835);  // 72 dpi, as most writers put it
  Put32(p + 42, 2835);
  return head;
}
