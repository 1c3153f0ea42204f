// A random Process call's frames: a shape in range or absurd, each frame at a
// no-access page end or apart in its pages, or one frame in place. Afterwards
// the frames are checked against what Process must leave.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/sequence/random.h"
#include "tests/support/frames.h"

class ProcessFrames {
 public:
  explicit ProcessFrames(Random& random);
  ProcessFrames(const ProcessFrames&) = delete;
  ProcessFrames& operator=(const ProcessFrames&) = delete;

  FrameDescriptor* input() { return &inputRecord_; }
  FrameDescriptor* output() { return &outputRecord_; }
  const std::string& what() const { return what_; }
  // Empty when the frames hold what Process leaves with one of `channels`
  // kept, and nothing around them in their pages changed.
  std::string Problem(const std::vector<int32_t>& channels) const;

 private:
  struct Placed {
    Frame frame;
    size_t before;  // bytes of its pages in front of it
  };
  static Placed Place(Random& random, size_t size, uint8_t fill);
  static std::string SlackProblem(const Placed& placed, const char* name);

  int32_t width_ = 0, height_ = 0, step_ = 0;
  bool accepted_ = false;
  bool inPlace_ = false;
  std::string what_;
  std::unique_ptr<Placed> in_, out_;
  std::vector<uint8_t> inBefore_, outBefore_;
  FrameDescriptor inputRecord_{}, outputRecord_{};
};
