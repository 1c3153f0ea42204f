// The host-side library itself: checked calls find what a wrong entry does
// to ESP and the registers, and guarded pages are guarded.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "hostkit/calls.h"
#include "hostkit/frames.h"
#include "hostkit/guarded_pages.h"
#include "hostkit/test_failures.h"

extern "C" {
// Two stdcall words mean 8 bytes popped on return, however many the caller pushed; the cases below
// pass one or three words to provoke an ESP error.
uint32_t __stdcall ReturnsEcxPopsTwo(uint32_t, uint32_t);
uint32_t __stdcall KeepsEverything(uint32_t, uint32_t);
uint32_t __stdcall LosesEbxAndEdi(uint32_t, uint32_t);
uint32_t __stdcall LosesEsi(uint32_t, uint32_t);
}

namespace {

constexpr uint32_t kShifts[] = {0, 4, 8, 12};

TEST(CheckedCall, RunsAtTheRequestedAlignment) {
  const uint32_t args[] = {1, 2, 3};
  for (const uint32_t shift : kShifts) {
    const CallOutcome outcome =
        CallEntry(reinterpret_cast<const void*>(VxStackAtCall), 0, args, 3, shift);
    // The probe returns ESP as it was at the call, so its remainder must be the shift asked for.
    EXPECT_EQ(outcome.result % 16, shift);
    // The probe pops nothing, like a cdecl function.
    EXPECT_EQ(CallProblem(outcome, 3, Popping::Caller), "") << "ESP mod 16 = " << shift;
  }
}

TEST(CheckedCall, FindsWhatTheCalleeGotWrong) {
  const struct {
    const char* what;
    const void* entry;
    uint32_t ecx;
    std::vector<uint32_t> args;
    uint32_t result;  // checked where the entry returns something meaningful
    // The exact text expected from CallProblem, empty for a correct call. The offset is bytes
    // popped minus bytes pushed: two words popped of three give 8 - 12 = -4, two of one give 8 - 4
    // = 4.
    std::string problem;
  } cases[] = {
      {"thiscall object in ECX",
       reinterpret_cast<const void*>(ReturnsEcxPopsTwo),
       0xC0FFEE,
       {1, 2},
       0xC0FFEE,
       ""},
      {"registers used and restored",
       reinterpret_cast<const void*>(KeepsEverything),
       0,
       {40, 2},
       42,
       ""},
      {"pops two of three words",
       reinterpret_cast<const void*>(ReturnsEcxPopsTwo),
       7,
       {1, 2, 3},
       7,
       "ESP off by -4 bytes after 3 argument words (the callee pops them)"},
      {"pops two of one word",
       reinterpret_cast<const void*>(ReturnsEcxPopsTwo),
       7,
       {1},
       7,
       "ESP off by 4 bytes after 1 argument words (the callee pops them)"},
      {"loses EBX and EDI",
       reinterpret_cast<const void*>(LosesEbxAndEdi),
       0,
       {1, 2},
       0,
       "EBX not restored; EDI not restored"},
      {"loses ESI", reinterpret_cast<const void*>(LosesEsi), 0, {1, 2}, 0, "ESI not restored"},
  };
  for (const auto& c : cases) {
    for (const uint32_t shift : kShifts) {
      const CallOutcome outcome =
          CallEntry(c.entry, c.ecx, c.args.data(), static_cast<uint32_t>(c.args.size()), shift);
      EXPECT_EQ(CallProblem(outcome, static_cast<uint32_t>(c.args.size()), Popping::Callee),
                c.problem)
          << c.what << ", ESP mod 16 = " << shift;
      // Zero marks a case whose return value is not compared; only ESP and the registers count
      // there.
      if (c.result != 0) {
        EXPECT_EQ(outcome.result, c.result) << c.what;
      }
    }
  }
}

bool NoAccess(const void* address) {
  MEMORY_BASIC_INFORMATION region;
  // VirtualQuery returns 0 on failure, so a failed query counts as not guarded.
  return VirtualQuery(address, &region, sizeof region) != 0 && region.Protect == PAGE_NOACCESS;
}

TEST(GuardedPages, AreGuardedOnBothSides) {
  const size_t page = GuardedPages::PageSize();
  // Sizes on either side of a page boundary. With 4096-byte pages, 1, 4095 and 4096 bytes round up
  // to 4096, 4097 to 8192, and 12288 stays as it is.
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
  // The number in the first message is 0x7FFF0000 = 2147418112 plus 8192. The second size would
  // wrap past zero if rounded up to a whole 4096-byte page.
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
    // Passes only if the statement records exactly one non-fatal failure containing the text,
    // which stops short of the error number. The object is on the heap so that it outlasts the
    // statement and can be examined below.
    EXPECT_NONFATAL_FAILURE(pages = new GuardedPages(c.bytes), c.message);
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(pages->guarded());
    EXPECT_EQ(pages->begin(), pages->end()) << "a window over memory that is not there";
    delete pages;
  }
}

TEST(Frames, AtPageEndStopsAtTheGuard) {
  // Each step is the row's pixel bytes rounded up to a multiple of 4: 641 * 3 = 1923 gives 1924,
  // while 7 * 4 = 28 needs no padding.
  const struct {
    int32_t width, height, bytesPerPixel, step;
  } cases[] = {{1, 1, 3, 4}, {5, 3, 3, 16}, {641, 2, 3, 1924}, {7, 2, 4, 28}};
  for (const auto& c : cases) {
    Frame frame = Frame::AtPageEnd(c.width, c.height, c.bytesPerPixel, c.step, 0xEE);
    ASSERT_TRUE(frame.guarded());
    // The last row carries no padding, so the pixels end right at the guard page: 5 x 3 pixels
    // with step 16 take 16 * 2 + 15 = 47 bytes.
    const size_t size = static_cast<size_t>(c.step * (c.height - 1) + c.width * c.bytesPerPixel);
    EXPECT_EQ(frame.size(), size) << c.width << "x" << c.height;
    EXPECT_EQ(frame.descriptor()->data, frame.data());
    EXPECT_EQ(frame.Bytes(), std::vector<uint8_t>(size, 0xEE));
    EXPECT_TRUE(NoAccess(frame.data() + frame.size())) << c.width << "x" << c.height;
  }
}

}  // namespace
