#include "tools/vexelhost/frame_stream.h"

// Threads, semaphores and critical sections of Win32 alone: they exist on
// every Windows the tool runs on and tie it to no C++ thread model.
#include <process.h>

#include <atomic>
#include <utility>
#include <vector>

namespace {

// Frame buffers, first in, first out, from one thread to the other. Pushes
// never wait: the capacity covers every buffer plus an end marker (null).
class Handoff {
 public:
  explicit Handoff(size_t capacity) : slots_(capacity) {
    InitializeCriticalSection(&lock_);
    ready_ = CreateSemaphoreA(nullptr, 0, static_cast<LONG>(capacity), nullptr);
  }
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;
  ~Handoff() {
    if (ready_ != nullptr) CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
  }
  bool Ok() const { return ready_ != nullptr; }

  void Push(uint8_t* frame) {
    EnterCriticalSection(&lock_);
    slots_[(head_ + count_) % slots_.size()] = frame;
    ++count_;
    LeaveCriticalSection(&lock_);
    ReleaseSemaphore(ready_, 1, nullptr);
  }
  uint8_t* Pop() {
    WaitForSingleObject(ready_, INFINITE);
    return Take();
  }
  bool TryPop(uint8_t** frame) {
    if (WaitForSingleObject(ready_, 0) != WAIT_OBJECT_0) return false;
    *frame = Take();
    return true;
  }

 private:
  uint8_t* Take() {
    EnterCriticalSection(&lock_);
    uint8_t* frame = slots_[head_];
    head_ = (head_ + 1) % slots_.size();
    --count_;
    LeaveCriticalSection(&lock_);
    return frame;
  }
  CRITICAL_SECTION lock_;
  HANDLE ready_;
  std::vector<uint8_t*> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};

// What the calling thread and the writer share; the caller joins the
// writer before it goes.
struct Writer {
  Writer(const FrameGeometry& geometry, FrameSink& out, const std::function<void()>& done,
         size_t depth)
      : g(geometry), sink(out), written(done), toWrite(depth + 1), toRead(depth + 1) {}

  const FrameGeometry& g;
  FrameSink& sink;
  const std::function<void()>& written;
  Handoff toWrite;  // processed frames; null: no more
  Handoff toRead;   // written frames back; null: the output failed
  std::atomic<bool> failed{false};
  std::string problem;         // the writer's until it is joined
  uint64_t framesWritten = 0;  // likewise
};

unsigned __stdcall WriterMain(void* argument) {
  Writer& w = *static_cast<Writer*>(argument);
  const size_t packedBytes = w.g.packedRow * static_cast<size_t>(w.g.height);
  for (;;) {
    uint8_t* frame = w.toWrite.Pop();
    if (frame == nullptr) return 0;
    if (w.g.step != w.g.packedRow) CompactRows(w.g, frame);
    if (!w.sink.Write(frame, packedBytes, &w.problem)) {
      w.failed.store(true);
      w.toRead.Push(nullptr);  // wakes a reader waiting for a buffer
      return 0;
    }
    ++w.framesWritten;
    w.written();
    w.toRead.Push(frame);
  }
}

// Reads until `bytes` have come or the input ends; false on a read error.
bool ReadFull(HANDLE input, uint8_t* data, size_t bytes, size_t* got, DWORD* error) {
  *got = 0;
  while (*got < bytes) {
    const size_t left = bytes - *got;
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!ReadFile(input, data + *got, chunk, &n, nullptr)) {
      *error = GetLastError();
      // The writing end of a pipe closed: the end of the stream.
      return *error == ERROR_BROKEN_PIPE || *error == ERROR_HANDLE_EOF;
    }
    if (n == 0) return true;
    *got += n;
  }
  return true;
}

// One frame into `frame`, whose first `have` bytes are there already. Rows
// go straight to their padded places: nothing is copied on the way in.
bool ReadFrame(const FrameGeometry& g, HANDLE input, uint8_t* frame, size_t have, size_t* got,
               DWORD* error) {
  if (g.step == g.packedRow) {
    size_t n = 0;
    const bool ok = ReadFull(input, frame + have, g.bytes - have, &n, error);
    *got = have + n;
    return ok;
  }
  *got = have;
  for (size_t row = 0; row < static_cast<size_t>(g.height); ++row) {
    const size_t skip = row == 0 ? have : 0;
    size_t n = 0;
    if (!ReadFull(input, frame + row * g.step + skip, g.packedRow - skip, &n, error)) return false;
    *got += n;
    if (n < g.packedRow - skip) break;
  }
  return true;
}

// Reads and processes frames, handing each to the writer, until the input
// ends or the output fails; the end the reading side saw goes into `r`.
void ReadFrames(const FrameGeometry& g, HANDLE input, Writer& w, size_t depth,
                const std::function<void(uint8_t* frame)>& process, std::vector<uint8_t*>& buffers,
                StreamResult* r) {
  const size_t packedBytes = g.packedRow * static_cast<size_t>(g.height);
  for (uint64_t number = 1;; ++number) {
    uint8_t* frame = nullptr;
    uint8_t first = 0;
    size_t have = 0;
    DWORD error = 0;
    if (!w.toRead.TryPop(&frame)) {
      if (buffers.size() < depth) {
        // Memory only for a frame that has begun to arrive.
        if (!ReadFull(input, &first, 1, &have, &error)) {
          r->end = StreamResult::End::ReadFailed;
          r->problem = "cannot read: " + Win32ErrorText(error);
          return;
        }
        if (have == 0) return;
        frame = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, g.bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (frame != nullptr) {
          buffers.push_back(frame);
        } else if (buffers.empty()) {
          r->end = StreamResult::End::NoMemory;
          r->problem = "not enough memory for frames of that size";
          return;
        } else {
          depth = buffers.size();  // a shallower ring, as deep as memory allows
          frame = w.toRead.Pop();
        }
      } else {
        frame = w.toRead.Pop();
      }
    }
    // Frames read after the output failed are not worth processing.
    if (frame == nullptr || w.failed.load()) return;
    if (have != 0) frame[0] = first;
    size_t got = 0;
    if (!ReadFrame(g, input, frame, have, &got, &error)) {
      r->end = StreamResult::End::ReadFailed;
      r->problem = "cannot read: " + Win32ErrorText(error);
      return;
    }
    if (got == 0) return;
    if (got < packedBytes) {
      r->end = StreamResult::End::Truncated;
      r->truncatedFrame = number;
      r->truncatedBytes = got;
      return;
    }
    process(frame);
    w.toWrite.Push(frame);
  }
}

}  // namespace

size_t RingDepth(const FrameGeometry& g, const StreamLimits& limits) {
  const uint64_t fit = g.bytes == 0 ? limits.maxBuffers : limits.memoryBudget / g.bytes;
  if (fit < 1) return 1;
  return fit < limits.maxBuffers ? static_cast<size_t>(fit) : limits.maxBuffers;
}

StreamResult StreamFrames(const FrameGeometry& g, HANDLE input, FrameSink& output,
                          const std::function<void(uint8_t* frame)>& process,
                          const std::function<void()>& written, const StreamLimits& limits) {
  StreamResult r;
  const size_t depth = RingDepth(g, limits);
  Writer w(g, output, written, depth);
  if (!w.toWrite.Ok() || !w.toRead.Ok()) {
    r.end = StreamResult::End::NoMemory;
    r.problem = "not enough memory to start the stream";
    return r;
  }
  const HANDLE writer =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WriterMain, &w, 0, nullptr));
  if (writer == nullptr) {
    r.end = StreamResult::End::NoMemory;
    r.problem = "cannot start the stream's threads: " + Win32ErrorText(GetLastError());
    return r;
  }
  std::vector<uint8_t*> buffers;
  ReadFrames(g, input, w, depth, process, buffers, &r);
  w.toWrite.Push(nullptr);
  WaitForSingleObject(writer, INFINITE);
  CloseHandle(writer);
  for (uint8_t* b : buffers) VirtualFree(b, 0, MEM_RELEASE);
  // A frame that could not be written came before whatever ended the input.
  if (w.failed.load()) {
    r.end = StreamResult::End::WriteFailed;
    r.problem = std::move(w.problem);
  }
  r.framesWritten = w.framesWritten;
  r.buffersUsed = buffers.size();
  return r;
}
