// The sequence test's second thread: calls one object's channel operations
// and frames while the dialog's thread goes on with everything else. Free,
// it makes its calls at once; in step, only in the bursts the dialog's
// thread asks for and waits for, so that a seed replays where they fall
// among the others. Its failures wait for TakeFailures.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "tests/sequence/random.h"
#include "tests/support/fake_host.h"

class SecondThread {
 public:
  SecondThread(Effect effect, uint64_t seed, int calls, bool inStep);
  ~SecondThread();
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;

  bool inStep() const { return inStep_; }
  const Effect& effect() const { return effect_; }
  int made() const { return made_; }
  int frames() const { return frames_; }
  // In step: `calls` calls, then back. False when they did not end in time.
  bool Burst(int calls);
  // Waits for the thread without dispatching; false when it did not end in time.
  bool End(DWORD ms);

 private:
  static DWORD WINAPI Run(void* self);
  void Stop();
  void Body();
  void OneCall();

  Effect effect_;
  Random random_;
  int calls_;
  bool inStep_;
  std::atomic<int> made_{0};
  std::atomic<int> frames_{0};
  std::atomic<int> burst_{0};
  std::atomic<bool> stop_{false};
  HANDLE go_ = nullptr, done_ = nullptr, handle_ = nullptr;
};
