// Raw frames from a handle, through a processing step, to a sink. The
// calling thread reads and processes each frame, so a plug-in sees every
// call from the thread that loaded it; a writer thread writes the frame
// before it meanwhile. Between two pipes that keeps both of them moving: one
// thread doing both in turn leaves the producer waiting while a frame goes
// out and the consumer while the next comes in.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/vexelhost/frames.h"
#include "tools/vexelhost/output_file.h"

struct StreamLimits {
  size_t maxBuffers = 3;                        // being read, being written, one spare
  uint64_t memoryBudget = uint64_t{128} << 20;  // bytes of frame buffers, but room for one always
};

struct StreamResult {
  enum class End { Done, Truncated, ReadFailed, NoMemory, WriteFailed };
  End end = End::Done;
  uint64_t framesWritten = 0;
  uint64_t truncatedFrame = 0;  // Truncated: the cut frame, counted from 1
  size_t truncatedBytes = 0;    // Truncated: how many of its bytes arrived
  std::string problem;          // ReadFailed, NoMemory, WriteFailed
  size_t buffersUsed = 0;       // frame buffers allocated over the whole stream
};

// Reads frames of `g` (tightly packed rows) from `input` until it ends,
// calls `process` on each in order with the frame in padded rows of g.step,
// to be changed in place, and writes it packed to `output` with one Write.
// `written` runs on the writer thread after each frame has gone out. Buffers
// are allocated as frames arrive: an empty input allocates none.
StreamResult StreamFrames(const FrameGeometry& g, HANDLE input, FrameSink& output,
                          const std::function<void(uint8_t* frame)>& process,
                          const std::function<void()>& written, const StreamLimits& limits = {});

// How many frame buffers of `g` the stream keeps at most.
size_t RingDepth(const FrameGeometry& g, const StreamLimits& limits);
