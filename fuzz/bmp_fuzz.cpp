// vexelhost's BMP reader on any bytes as a file. Either it refuses with one
// line, exactly when the file is not a 24-bit uncompressed BMP whose rows lie
// within it, or it gives the frame the headers describe, with the file's
// pixels, and writing that frame out reads back as the same frame.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/finding.h"
#include "hostapi/frame_layout.h"
#include "tools/vexelhost/bmp.h"
#include "tools/vexelhost/frames.h"

namespace {

bool Read(const uint8_t* data, size_t size, BmpImage* image, std::string* problem) {
  // Through stdio, as vexelhost reads a file; fmemopen wants a buffer even
  // for an empty one.
  static uint8_t empty;
  FILE* f = fmemopen(size != 0 ? const_cast<uint8_t*>(data) : &empty, size, "r");
  if (f == nullptr) Finding("fmemopen failed on " + std::to_string(size) + " bytes");
  const bool ok = ReadBmp(f, image, problem);
  std::fclose(f);
  return ok;
}

int64_t Le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return static_cast<int64_t>(v);
}
int64_t Signed32(const uint8_t* p) {
  const int64_t v = Le(p, 4);
  return v >= (int64_t{1} << 31) ? v - (int64_t{1} << 32) : v;
}

// The file as a BMP the tool takes, worked out on its own in 64-bit
// arithmetic: the frame's width, rows, row step and where its rows start.
struct Expected {
  bool accepted = false;
  int64_t width = 0, rows = 0, step = 0, offset = 0;
  bool topDown = false;
};

Expected Judge(const uint8_t* d, size_t size) {
  Expected e;
  if (size < kBmpHeadBytes || d[0] != 'B' || d[1] != 'M') return e;
  const int64_t infoSize = Le(d + 14, 4);
  e.width = Signed32(d + 18);
  const int64_t height = Signed32(d + 22);
  e.rows = height < 0 ? -height : height;
  e.topDown = height < 0;
  e.offset = Le(d + 10, 4);
  if (e.width <= 0 || e.rows <= 0) return e;
  e.step = RowStep<int64_t>(3, e.width);
  // Up to 2^33 x 2^31: unsigned, it cannot wrap.
  const uint64_t bytes = static_cast<uint64_t>(e.step) * static_cast<uint64_t>(e.rows);
  e.accepted = infoSize >= 40 && Le(d + 26, 2) == 1 && Le(d + 28, 2) == 24 && Le(d + 30, 4) == 0 &&
               bytes <= uint64_t{512} << 20 && e.offset >= 14 + infoSize &&
               static_cast<uint64_t>(e.offset) + bytes <= size;
  return e;
}

void ExpectFrame(const char* what, const BmpImage& image, const Expected& e) {
  const FrameGeometry& g = image.layout.geometry;
  const int64_t got[] = {g.width,
                         g.height,
                         static_cast<int64_t>(g.step),
                         static_cast<int64_t>(g.packedRow),
                         static_cast<int64_t>(g.bytes),
                         static_cast<int64_t>(image.pixels.size()),
                         image.layout.topDown};
  const int64_t want[] = {e.width,         e.rows,          e.step,   3 * e.width,
                          e.step * e.rows, e.step * e.rows, e.topDown};
  static const char* const kNames[] = {"width", "rows",        "row step", "packed row",
                                       "bytes", "pixel bytes", "top-down"};
  for (size_t i = 0; i < sizeof got / sizeof got[0]; ++i) {
    if (got[i] != want[i]) {
      Finding(std::string(what) + ": " + kNames[i] + ": expected " + std::to_string(want[i]) +
              ", got " + std::to_string(got[i]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Expected e = Judge(data, size);
  BmpImage image;
  std::string problem;
  if (!Read(data, size, &image, &problem)) {
    if (e.accepted)
      Finding("a valid " + std::to_string(e.width) + "x" + std::to_string(e.rows) +
              " BMP was refused: " + problem);
    ExpectOneLine("refusal", problem);
    return 0;
  }
  if (!e.accepted) Finding("accepted a file that is no BMP the tool takes");
  ExpectFrame("read", image, e);
  if (std::memcmp(image.pixels.data(), data + e.offset, image.pixels.size()) != 0) {
    Finding("the pixels read are not the file's bytes at offset " + std::to_string(e.offset));
  }

  std::vector<uint8_t> file = MakeBmpHead(image.layout.geometry, image.layout.topDown);
  file.insert(file.end(), image.pixels.begin(), image.pixels.end());
  Expected again = e;
  again.offset = kBmpHeadBytes;
  BmpImage reread;
  if (!Read(file.data(), file.size(), &reread, &problem)) {
    Finding("the frame written out was refused: " + problem);
  }
  ExpectFrame("written and read back", reread, again);
  if (reread.layout.dataOffset != kBmpHeadBytes) {
    Finding("written and read back: expected the pixels at 54, got " +
            std::to_string(reread.layout.dataOffset));
  }
  if (reread.pixels != image.pixels) Finding("written and read back: the pixels differ");
  return 0;
}
