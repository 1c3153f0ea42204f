// Guarded pages are guarded on both sides, and a refusal fails the running
// test instead of crashing it; frames placed on them end at the guard.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/guarded_pages.h"

namespace {

bool NoAccess(const void* address) {
  MEMORY_BASIC_INFORMATION region;
  return VirtualQuery(address, &region, sizeof region) != 0 && region.Protect == PAGE_NOACCESS;
}

TEST(GuardedPages, AreGuardedOnBothSides) {
  const size_t page = GuardedPages::PageSize();
  for (const size_t bytes : {size_t{1}, page - 1, page, page + 1, 3 * page}) {
    GuardedPages pages(bytes);
    ASSERT_TRUE(pages.guarded()) << bytes << " bytes";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pages.begin()) % page, 0u) << bytes << " bytes";
    EXPECT_EQ(static_cast<size_t>(pages.end() - pages.begin()), (bytes + page - 1) / page * page)
        << bytes << " bytes";
    for (uint8_t* p = pages.begin(); p < pages.end(); ++p) *p = 0x5A;  // all writable
    EXPECT_TRUE(NoAccess(pages.begin() - 1)) << "the page before, " << bytes << " bytes";
    EXPECT_TRUE(NoAccess(pages.end())) << "the page after, " << bytes << " bytes";
  }
}

TEST(GuardedPages, RefusedPagesFailTheTestAndCrashNothing) {
  const struct {
    size_t bytes;
    const char* message;
  } cases[] = {
      // More than a 32-bit process has free; the pages and the guards ask for 8 KiB more.
      {size_t{0x7FFF0000}, "VirtualAlloc of 2147426304 bytes failed, error "},
      {SIZE_MAX - 100, "more than the address space"},
  };
  for (const auto& c : cases) {
    GuardedPages* pages = nullptr;
    EXPECT_NONFATAL_FAILURE(pages = new GuardedPages(c.bytes), c.message);
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(pages->guarded());
    EXPECT_EQ(pages->begin(), pages->end()) << "a window over memory that is not there";
    delete pages;
  }
}

TEST(Frames, AtPageEndStopsAtTheGuard) {
  const struct {
    int32_t width, height, bytesPerPixel, step;
  } cases[] = {{1, 1, 3, 4}, {5, 3, 3, 16}, {641, 2, 3, 1924}, {7, 2, 4, 28}};
  for (const auto& c : cases) {
    Frame frame = Frame::AtPageEnd(c.width, c.height, c.bytesPerPixel, c.step, 0xEE);
    ASSERT_TRUE(frame.guarded());
    const size_t size = static_cast<size_t>(c.step * (c.height - 1) + c.width * c.bytesPerPixel);
    EXPECT_EQ(frame.size(), size) << c.width << "x" << c.height;
    EXPECT_EQ(frame.descriptor()->data, frame.data());
    EXPECT_EQ(frame.Bytes(), std::vector<uint8_t>(size, 0xEE));
    EXPECT_TRUE(NoAccess(frame.data() + frame.size())) << c.width << "x" << c.height;
  }
}

// The offset is what the imaging tests sweep; equal seeds give equal windows
// (the shorter one a prefix of the longer), so that frames compare byte for
// byte wherever the heap put them.
TEST(Frames, InMarginsStartAtTheOffsetWithEqualWindowsForEqualSeeds) {
  for (size_t offset = 0; offset < 32; ++offset) {
    const Frame framed = Frame::InMargins(5, 3, 3, 16, offset, 7);
    Frame bare = Frame::InMargins(5, 3, 3, 16, offset, 7, kFrameMargin, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(framed.data()) % 32, offset);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bare.data()) % 32, offset);
    EXPECT_EQ(framed.size(), size_t{16 * 2 + 5 * 3}) << "the last row holds only its pixels";
    EXPECT_EQ(bare.descriptor()->data, bare.data());
    const std::vector<uint8_t> window = framed.Window(), prefix = bare.Window();
    ASSERT_EQ(window.size(), framed.size() + 2 * kFrameMargin);
    ASSERT_EQ(prefix.size(), framed.size() + kFrameMargin);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), window.begin())) << "offset " << offset;
  }
}

}  // namespace
