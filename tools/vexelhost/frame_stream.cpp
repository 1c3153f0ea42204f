#include "frame_stream.h"

// Threads, semaphores and critical sections of Win32 alone: they exist on
// every Windows the tool runs on and tie it to no C++ thread model.
#include <process.h>

#include <atomic>
#include <new>
#include <utility>
#include <vector>

namespace {

enum class Kind { Frame, Eof, Truncated, ReadFailed, NoMemory, WriteFailed, Stop };

struct Item {
  Kind kind = Kind::Stop;
  uint8_t* frame = nullptr;
  uint64_t number = 0;  // Truncated
  size_t got = 0;       // Truncated
  std::string problem;
};

// First in, first out between threads. Pushes never wait: the capacity
// covers every buffer in circulation plus the end markers.
class Queue {
 public:
  explicit Queue(size_t capacity) : items_(capacity) {
    InitializeCriticalSection(&lock_);
    ready_ = CreateSemaphoreA(nullptr, 0, static_cast<LONG>(capacity), nullptr);
  }
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  ~Queue() {
    if (ready_ != nullptr) CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
  }
  bool Ok() const { return ready_ != nullptr; }

  void Push(Item item) {
    EnterCriticalSection(&lock_);
    items_[(head_ + count_) % items_.size()] = std::move(item);
    ++count_;
    LeaveCriticalSection(&lock_);
    ReleaseSemaphore(ready_, 1, nullptr);
  }
  Item Pop() {
    WaitForSingleObject(ready_, INFINITE);
    return Take();
  }
  bool TryPop(Item* item) {
    if (WaitForSingleObject(ready_, 0) != WAIT_OBJECT_0) return false;
    *item = Take();
    return true;
  }

 private:
  Item Take() {
    EnterCriticalSection(&lock_);
    Item item = std::move(items_[head_]);
    head_ = (head_ + 1) % items_.size();
    --count_;
    LeaveCriticalSection(&lock_);
    return item;
  }
  CRITICAL_SECTION lock_;
  HANDLE ready_;
  std::vector<Item> items_;
  size_t head_ = 0;
  size_t count_ = 0;
};

// What the three threads share. The reader may outlive the call (blocked on
// an input that never ends after the output failed), so the last of the
// caller and the reader to let go frees it.
struct Pipeline {
  Pipeline(const FrameGeometry& geometry, HANDLE in, FrameSink& out, size_t ringDepth)
      : g(geometry),
        input(in),
        sink(out),
        depth(ringDepth),
        free(ringDepth + 1),
        filled(ringDepth + 2),
        processed(ringDepth + 1) {}
  ~Pipeline() {
    for (uint8_t* b : buffers) VirtualFree(b, 0, MEM_RELEASE);
  }
  bool Ok() const { return free.Ok() && filled.Ok() && processed.Ok(); }

  const FrameGeometry g;
  const HANDLE input;
  FrameSink& sink;
  const std::function<void()>* written = nullptr;
  size_t depth;                   // the reader's to lower when memory runs out
  Queue free;                     // empty buffers, to the reader
  Queue filled;                   // read frames and the reader's end, to the caller
  Queue processed;                // processed frames, to the writer
  std::vector<uint8_t*> buffers;  // the reader's
  std::atomic<size_t> allocated{0};
  std::atomic<bool> writeFailed{false};
  uint64_t framesWritten = 0;  // the writer's until it is joined
  LONG refs = 2;
};

void Release(Pipeline* p) {
  if (InterlockedDecrement(&p->refs) == 0) delete p;
}

Item End(Kind kind, std::string problem = std::string()) {
  Item item;
  item.kind = kind;
  item.problem = std::move(problem);
  return item;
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
bool ReadFrame(const Pipeline& p, uint8_t* frame, size_t have, size_t* got, DWORD* error) {
  const FrameGeometry& g = p.g;
  if (g.step == g.packedRow) {
    size_t n = 0;
    const bool ok = ReadFull(p.input, frame + have, g.bytes - have, &n, error);
    *got = have + n;
    return ok;
  }
  *got = have;
  for (size_t row = 0; row < static_cast<size_t>(g.height); ++row) {
    const size_t skip = row == 0 ? have : 0;
    size_t n = 0;
    if (!ReadFull(p.input, frame + row * g.step + skip, g.packedRow - skip, &n, error))
      return false;
    *got += n;
    if (n < g.packedRow - skip) break;
  }
  return true;
}

Item ReadFrames(Pipeline& p) {
  const size_t packedBytes = p.g.packedRow * static_cast<size_t>(p.g.height);
  for (uint64_t number = 1;; ++number) {
    Item slot;
    uint8_t first = 0;
    size_t have = 0;
    DWORD error = 0;
    if (!p.free.TryPop(&slot)) {
      if (p.allocated.load() < p.depth) {
        // Memory only for a frame that has begun to arrive.
        if (!ReadFull(p.input, &first, 1, &have, &error)) {
          return End(Kind::ReadFailed, "cannot read: " + Win32ErrorText(error));
        }
        if (have == 0) return End(Kind::Eof);
        void* memory = VirtualAlloc(nullptr, p.g.bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (memory != nullptr) {
          p.buffers.push_back(static_cast<uint8_t*>(memory));
          p.allocated.fetch_add(1);
          slot.kind = Kind::Frame;
          slot.frame = p.buffers.back();
        } else if (p.allocated.load() == 0) {
          return End(Kind::NoMemory, "not enough memory for frames of that size");
        } else {
          p.depth = p.allocated.load();  // a shallower ring, as deep as memory allows
          slot = p.free.Pop();
        }
      } else {
        slot = p.free.Pop();
      }
    }
    if (slot.kind == Kind::Stop) return slot;
    if (have != 0) slot.frame[0] = first;
    size_t got = 0;
    if (!ReadFrame(p, slot.frame, have, &got, &error)) {
      return End(Kind::ReadFailed, "cannot read: " + Win32ErrorText(error));
    }
    if (got == 0) return End(Kind::Eof);
    if (got < packedBytes) {
      Item cut = End(Kind::Truncated);
      cut.number = number;
      cut.got = got;
      return cut;
    }
    p.filled.Push(std::move(slot));
  }
}

unsigned __stdcall ReaderMain(void* argument) {
  auto* p = static_cast<Pipeline*>(argument);
  p->filled.Push(ReadFrames(*p));
  Release(p);
  return 0;
}

unsigned __stdcall WriterMain(void* argument) {
  auto* p = static_cast<Pipeline*>(argument);
  const size_t packedBytes = p->g.packedRow * static_cast<size_t>(p->g.height);
  for (;;) {
    Item item = p->processed.Pop();
    if (item.kind != Kind::Frame) return 0;
    if (p->g.step != p->g.packedRow) CompactRows(p->g, item.frame);
    std::string problem;
    if (!p->sink.Write(item.frame, packedBytes, &problem)) {
      p->writeFailed.store(true);
      p->filled.Push(End(Kind::WriteFailed, std::move(problem)));
      return 0;
    }
    ++p->framesWritten;
    if (*p->written) (*p->written)();
    p->free.Push(std::move(item));
  }
}

HANDLE Start(unsigned(__stdcall* body)(void*), Pipeline* p) {
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, body, p, 0, nullptr));
}

void Finish(const Item& end, StreamResult* r) {
  r->problem = end.problem;
  switch (end.kind) {
    case Kind::Truncated:
      r->end = StreamResult::End::Truncated;
      r->truncatedFrame = end.number;
      r->truncatedBytes = end.got;
      break;
    case Kind::ReadFailed:
      r->end = StreamResult::End::ReadFailed;
      break;
    case Kind::NoMemory:
      r->end = StreamResult::End::NoMemory;
      break;
    case Kind::WriteFailed:
      r->end = StreamResult::End::WriteFailed;
      break;
    default:
      r->end = StreamResult::End::Done;
      break;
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
  auto* p = new (std::nothrow) Pipeline(g, input, output, RingDepth(g, limits));
  if (p == nullptr || !p->Ok()) {
    delete p;
    r.end = StreamResult::End::NoMemory;
    r.problem = "not enough memory to start the stream";
    return r;
  }
  p->written = &written;
  const HANDLE writer = Start(WriterMain, p);
  const HANDLE reader = writer != nullptr ? Start(ReaderMain, p) : nullptr;
  if (reader == nullptr) {
    if (writer != nullptr) {
      p->processed.Push(End(Kind::Stop));
      WaitForSingleObject(writer, INFINITE);
      CloseHandle(writer);
    }
    delete p;
    r.end = StreamResult::End::NoMemory;
    r.problem = "cannot start the stream's threads: " + Win32ErrorText(GetLastError());
    return r;
  }

  bool readerDone = false;
  for (;;) {
    Item item = p->filled.Pop();
    if (item.kind == Kind::Frame) {
      // Frames read before the output failed are not worth processing.
      if (!p->writeFailed.load()) process(item.frame);
      p->processed.Push(std::move(item));
      continue;
    }
    if (item.kind == Kind::WriteFailed) {
      Finish(item, &r);
      p->free.Push(End(Kind::Stop));  // wakes a reader waiting for a buffer
      break;
    }
    // The reader's end. Frames before it are still on their way out; a
    // failure to write one of them comes first.
    readerDone = true;
    p->processed.Push(End(Kind::Stop));
    WaitForSingleObject(writer, INFINITE);
    Item failure;
    Finish(p->filled.TryPop(&failure) ? failure : item, &r);
    break;
  }
  WaitForSingleObject(writer, INFINITE);
  CloseHandle(writer);
  if (readerDone) WaitForSingleObject(reader, INFINITE);
  CloseHandle(reader);
  r.framesWritten = p->framesWritten;
  r.buffersUsed = p->allocated.load();
  r.inputReleased = readerDone;
  Release(p);
  return r;
}
