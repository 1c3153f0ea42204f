// The stream of raw frames through its writer thread, with a stand-in for
// the plug-in: frames of every row layout, inputs that arrive in odd
// pieces, end early or never end, outputs that fail.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/random_bytes.h"
#include "tools/vexelhost/frame_stream.h"
#include "tools/vexelhost/frames.h"

namespace {

FrameGeometry Geometry(int32_t w, int32_t h) {
  FrameGeometry g;
  std::string problem;
  EXPECT_TRUE(MakeGeometry(w, h, &g, &problem)) << problem;
  return g;
}

size_t PackedBytes(const FrameGeometry& g) { return g.packedRow * static_cast<size_t>(g.height); }

std::vector<uint8_t> Pattern(size_t bytes, uint32_t seed) { return RandomBytes(seed).Take(bytes); }

// What the stand-in does to byte i of row r: depends on where the byte
// sits in its row, so rows handed over at the wrong step show up.
uint8_t Change(size_t row, size_t i) { return static_cast<uint8_t>(0xA5 ^ (row * 7 + i)); }

std::vector<uint8_t> Expected(const FrameGeometry& g, const std::vector<uint8_t>& input,
                              size_t frames) {
  std::vector<uint8_t> out(input.begin(),
                           input.begin() + static_cast<ptrdiff_t>(frames * PackedBytes(g)));
  for (size_t f = 0; f < frames; ++f) {
    for (size_t row = 0; row < static_cast<size_t>(g.height); ++row) {
      for (size_t i = 0; i < g.packedRow; ++i) {
        out[f * PackedBytes(g) + row * g.packedRow + i] ^= Change(row, i);
      }
    }
  }
  return out;
}

// The stand-in for the plug-in, checking what the stream promises it.
struct Processor {
  explicit Processor(const FrameGeometry& geometry) : g(geometry) {}
  void operator()(uint8_t* frame) {
    ++calls;
    if (GetCurrentThreadId() != thread) ++otherThread;
    buffers.insert(frame);
    for (size_t row = 0; row < static_cast<size_t>(g.height); ++row) {
      for (size_t i = 0; i < g.packedRow; ++i) frame[row * g.step + i] ^= Change(row, i);
    }
  }
  FrameGeometry g;
  DWORD thread = GetCurrentThreadId();
  size_t calls = 0;
  size_t otherThread = 0;
  std::set<const uint8_t*> buffers;  // where frames were handed over
};

// Keeps what is written; refuses the write numbered `failAt` (from 1).
class Collector final : public FrameSink {
 public:
  explicit Collector(size_t failAt = 0) : failAt_(failAt) {}
  bool Write(const void* data, size_t bytes, std::string* problem) override {
    if (++writes == failAt_) {
      *problem = "refused by the test";
      return false;
    }
    sizes.push_back(bytes);
    const auto* p = static_cast<const uint8_t*>(data);
    bytesOut.insert(bytesOut.end(), p, p + bytes);
    return true;
  }
  size_t writes = 0;
  std::vector<size_t> sizes;
  std::vector<uint8_t> bytesOut;

 private:
  size_t failAt_;
};

// A pipe fed from a thread in pieces of `piece` bytes (0: all at once),
// closed at the end unless `endless`, in which case it writes zeros until
// its reader goes away or the feeder is destroyed.
class Feeder {
 public:
  Feeder(std::vector<uint8_t> data, size_t piece, bool endless = false)
      : data_(std::move(data)), piece_(piece), endless_(endless) {
    EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 1 << 16));
    thread_ = CreateThread(nullptr, 0, Feed, this, 0, nullptr);
    EXPECT_NE(thread_, nullptr);
  }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;
  ~Feeder() {
    // An endless feeder may be blocked on a full pipe: drain it until the
    // feeder sees the stop and closes its end.
    stop_ = true;
    std::vector<uint8_t> sink(1 << 16);
    DWORD n = 0;
    while (ReadFile(read_, sink.data(), static_cast<DWORD>(sink.size()), &n, nullptr) && n > 0) {
    }
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    CloseHandle(read_);
  }
  HANDLE Input() const { return read_; }

 private:
  static DWORD WINAPI Feed(void* self) {
    static_cast<Feeder*>(self)->Run();
    return 0;
  }
  void Run() {
    size_t at = 0;
    while (at < data_.size()) {
      const size_t left = data_.size() - at;
      const size_t n = piece_ == 0 ? left : std::min(piece_, left);
      DWORD written = 0;
      if (!WriteFile(write_, data_.data() + at, static_cast<DWORD>(n), &written, nullptr)) break;
      at += written;
    }
    std::vector<uint8_t> zeros(4096);
    DWORD written = 0;
    while (endless_ && !stop_ &&
           WriteFile(write_, zeros.data(), static_cast<DWORD>(zeros.size()), &written, nullptr)) {
    }
    CloseHandle(write_);
  }
  std::vector<uint8_t> data_;
  size_t piece_;
  bool endless_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
};

TEST(FrameStreamTest, EveryRowLayoutComesOutProcessedAndPacked) {
  struct Case {
    int32_t width, height;
    size_t frames, piece;
  } cases[] = {
      {1, 1, 9, 1},   // rows of 3 bytes, 1 byte of padding each
      {2, 3, 11, 5},  // 2 bytes of padding per row
      {3, 2, 7, 0},   // 3 bytes of padding per row
      {4, 5, 13, 7},  // packed rows are already a valid step
      {7, 5, 10, 100}, {320, 24, 12, 4096}, {321, 18, 12, 4096}, {322, 9, 12, 1000},
  };
  for (const Case& c : cases) {
    const FrameGeometry g = Geometry(c.width, c.height);
    const std::vector<uint8_t> input =
        Pattern(c.frames * PackedBytes(g), static_cast<uint32_t>(c.width) * 31u);
    Feeder feeder(input, c.piece);
    Collector out;
    Processor process(g);
    size_t written = 0;
    const StreamResult r = StreamFrames(
        g, feeder.Input(), out, [&](uint8_t* f) { process(f); }, [&] { ++written; });
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(r.end, StreamResult::End::Done) << name << ": " << r.problem;
    EXPECT_EQ(r.framesWritten, c.frames) << name;
    EXPECT_EQ(written, c.frames) << name;
    EXPECT_EQ(process.calls, c.frames) << name;
    EXPECT_EQ(process.otherThread, 0u) << name << ": processed off the calling thread";
    EXPECT_TRUE(out.bytesOut == Expected(g, input, c.frames)) << name << ": output differs";
    for (size_t s : out.sizes)
      EXPECT_EQ(s, PackedBytes(g)) << name << ": a frame written in pieces";
    EXPECT_LE(r.buffersUsed, RingDepth(g, StreamLimits{})) << name;
  }
}

TEST(FrameStreamTest, MemoryStaysWithinTheRing) {
  const FrameGeometry g = Geometry(64, 16);
  const size_t frames = 400;
  const std::vector<uint8_t> input = Pattern(frames * PackedBytes(g), 5);
  struct Case {
    StreamLimits limits;
    size_t depth;
  } cases[] = {
      {StreamLimits{}, 3},
      {StreamLimits{4, 2 * g.bytes + 1}, 2},  // the budget holds two frames
      {StreamLimits{4, 1}, 1},                // not even one: one all the same
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RingDepth(g, c.limits), c.depth);
    Feeder feeder(input, 4096);
    Collector out;
    Processor process(g);
    const StreamResult r = StreamFrames(
        g, feeder.Input(), out, [&](uint8_t* f) { process(f); }, [] {}, c.limits);
    const std::string name = "depth " + std::to_string(c.depth);
    EXPECT_EQ(r.end, StreamResult::End::Done) << name << ": " << r.problem;
    EXPECT_EQ(r.framesWritten, frames) << name;
    EXPECT_GE(r.buffersUsed, 1u) << name;
    EXPECT_LE(r.buffersUsed, c.depth) << name;
    // Buffers are reused, not allocated anew as frames go by.
    EXPECT_EQ(process.buffers.size(), r.buffersUsed) << name << ": frames handed over in";
    EXPECT_TRUE(out.bytesOut == Expected(g, input, frames)) << name << ": output differs";
  }
}

TEST(FrameStreamTest, NothingIsAllocatedBeforeAFrameArrives) {
  // Near the frame limit: allocating up front would need the memory even
  // for an empty input.
  const FrameGeometry g = Geometry(16384, 10922);
  Feeder feeder({}, 0);
  Collector out;
  Processor process(g);
  const StreamResult r = StreamFrames(
      g, feeder.Input(), out, [&](uint8_t* f) { process(f); }, [] {});
  EXPECT_EQ(r.end, StreamResult::End::Done) << r.problem;
  EXPECT_EQ(r.framesWritten, 0u);
  EXPECT_EQ(r.buffersUsed, 0u);
  EXPECT_EQ(out.writes, 0u);
}

TEST(FrameStreamTest, ATruncatedLastFrameEndsTheStreamAfterTheWholeOnes) {
  for (int32_t width : {7, 8}) {
    const FrameGeometry g = Geometry(width, 5);
    const size_t whole = 6;
    for (size_t cut : {size_t{1}, PackedBytes(g) / 2, PackedBytes(g) - 1}) {
      const std::vector<uint8_t> input = Pattern(whole * PackedBytes(g) + cut, 9);
      Feeder feeder(input, 3);
      Collector out;
      Processor process(g);
      const StreamResult r = StreamFrames(
          g, feeder.Input(), out, [&](uint8_t* f) { process(f); }, [] {});
      const std::string name = "width " + std::to_string(width) + ", cut " + std::to_string(cut);
      EXPECT_EQ(r.end, StreamResult::End::Truncated) << name;
      EXPECT_EQ(r.truncatedFrame, whole + 1) << name;
      EXPECT_EQ(r.truncatedBytes, cut) << name;
      EXPECT_EQ(r.framesWritten, whole) << name;
      EXPECT_EQ(process.calls, whole) << name;
      EXPECT_TRUE(out.bytesOut == Expected(g, input, whole)) << name;
    }
  }
}

TEST(FrameStreamTest, AFailedWriteStopsTheStreamThoughTheInputNeverEnds) {
  for (int32_t width : {7, 8}) {
    const FrameGeometry g = Geometry(width, 3);
    const std::vector<uint8_t> input = Pattern(20 * PackedBytes(g), 3);
    Feeder feeder(input, 0, /*endless=*/true);
    Collector out(/*failAt=*/3);
    Processor process(g);
    const StreamResult r = StreamFrames(
        g, feeder.Input(), out, [&](uint8_t* f) { process(f); }, [] {});
    const std::string name = "width " + std::to_string(width);
    EXPECT_EQ(r.end, StreamResult::End::WriteFailed) << name;
    EXPECT_EQ(r.problem, "refused by the test") << name;
    EXPECT_EQ(r.framesWritten, 2u) << name;
    EXPECT_TRUE(out.bytesOut == Expected(g, input, 2)) << name;
  }
}

TEST(FrameStreamTest, AFailedWriteBeforeTheEndOfInputIsWhatIsReported) {
  // The input ends (truncated) right behind the frame whose write fails:
  // the earlier failure wins, as it would one frame at a time.
  const FrameGeometry g = Geometry(5, 2);
  const std::vector<uint8_t> input = Pattern(2 * PackedBytes(g) + 4, 1);
  Feeder feeder(input, 0);
  Collector out(/*failAt=*/1);
  Processor process(g);
  const StreamResult r = StreamFrames(
      g, feeder.Input(), out, [&](uint8_t* f) { process(f); }, [] {});
  EXPECT_EQ(r.end, StreamResult::End::WriteFailed);
  EXPECT_EQ(r.problem, "refused by the test");
  EXPECT_EQ(r.framesWritten, 0u);
}

TEST(FrameStreamTest, AnInputThatCannotBeReadIsAReadFailure) {
  // The writing end of a pipe, given as the input.
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  const FrameGeometry g = Geometry(4, 4);
  Collector out;
  Processor process(g);
  const StreamResult r = StreamFrames(
      g, write, out, [&](uint8_t* f) { process(f); }, [] {});
  CloseHandle(read);
  CloseHandle(write);
  EXPECT_EQ(r.end, StreamResult::End::ReadFailed);
  EXPECT_EQ(r.problem.rfind("cannot read: ", 0), 0u) << "got: " << r.problem;
  EXPECT_EQ(process.calls, 0u);
  EXPECT_EQ(out.writes, 0u);
}

}  // namespace
