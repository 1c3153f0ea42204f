#include "tests/sequence/call_frames.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "tests/support/fake_host.h"

namespace {

// Through a pointer that is freed as the thread's last call ends: MinGW's
// static runtime runs a thread_local's destructor after its emulated TLS
// block is gone.
thread_local std::vector<CallFrame*>* t_frames = nullptr;
const std::vector<CallFrame*> kNoFrames;

DWORD g_testThread = 0;
std::mutex g_failuresMutex;
std::vector<std::string> g_failures;

bool StartsWith(const Codes& whole, const Codes& part) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

const std::vector<CallFrame*>& RunningFrames() {
  return t_frames == nullptr ? kNoFrames : *t_frames;
}

void PushFrame(CallFrame* frame) {
  if (t_frames == nullptr) t_frames = new std::vector<CallFrame*>;
  t_frames->push_back(frame);
}

void PopFrame() {
  t_frames->pop_back();
  if (t_frames->empty()) {
    delete t_frames;
    t_frames = nullptr;
  }
}

bool CouldBecomeAllowed(const CallFrame& frame) {
  return std::any_of(frame.allowed.begin(), frame.allowed.end(),
                     [&](const Codes& codes) { return StartsWith(codes, frame.got); });
}

std::string EndProblem(const CallFrame& frame) {
  const bool fits = frame.cut ? CouldBecomeAllowed(frame)
                              : std::find(frame.allowed.begin(), frame.allowed.end(), frame.got) !=
                                    frame.allowed.end();
  if (fits) return "";
  return frame.what + (frame.cut ? " (destroyed inside a handler)" : "") + " sent " +
         Describe(frame.got) + ", expected " + DescribeAllowed(frame.allowed);
}

std::string DescribeAllowed(const std::vector<Codes>& allowed) {
  std::string text;
  for (const Codes& codes : allowed) text += (text.empty() ? "" : " or ") + Describe(codes);
  return text;
}

void MarkTestThread() { g_testThread = GetCurrentThreadId(); }
bool OnTestThread() { return GetCurrentThreadId() == g_testThread; }

void Fail(const std::string& message) {
  if (OnTestThread()) {
    ADD_FAILURE() << message;
    return;
  }
  std::lock_guard<std::mutex> lock(g_failuresMutex);
  g_failures.push_back(message);
}

std::vector<std::string> TakeFailures() {
  std::lock_guard<std::mutex> lock(g_failuresMutex);
  return std::exchange(g_failures, {});
}
