// One seeded run of random calls into the real DLL through the fake host:
// several live objects, every operation with in-range and absurd arguments,
// frames at no-access page ends, clicks, messages dispatched and objects
// destroyed inside the host's handlers, a second thread setting the channel
// of one object at a time. Failures go to the running test.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "call_frames.h"
#include "dialog_world.h"
#include "fake_host.h"
#include "tests/support/guarded_pages.h"
#include "random.h"
#include "teardown_cases.h"

struct RunCounts {
  int mainCalls = 0;    // calls into the DLL from the dialog's thread, handlers' included
  int workerCalls = 0;  // from the second thread
  int inHandlers = 0;   // of the main calls, made inside a handler of the host
  int clicks = 0;
  int destroyedInHandlers = 0;
  int frames = 0;  // Process calls on either thread

  RunCounts& operator+=(const RunCounts& other) {
    mainCalls += other.mainCalls;
    workerCalls += other.workerCalls;
    inHandlers += other.inHandlers;
    clicks += other.clicks;
    destroyedInHandlers += other.destroyedInHandlers;
    frames += other.frames;
    return *this;
  }
};

class SequenceRun {
 public:
  SequenceRun(uint64_t seed, int calls);
  ~SequenceRun();
  SequenceRun(const SequenceRun&) = delete;
  SequenceRun& operator=(const SequenceRun&) = delete;

  // Until `calls` calls were made, the test failed or `until` passed.
  void Go(std::chrono::steady_clock::time_point until);
  RunCounts counts() const { return counts_; }
  // The last steps taken, oldest first, for a failure's report.
  std::string RecentSteps() const;

 private:
  struct Live {
    Effect effect{nullptr};
    HWND window = nullptr;  // the dialog as created: GetWindow's answer
    HWND dialog = nullptr;  // the same, null once the host destroyed it
    int32_t channel = 0;    // what the object must hold; unknown while shared
    bool shared = false;    // the second thread calls it now
  };
  struct Dead {
    void* object;
    HWND dialog;
    bool kept;  // destroyed with bit 0 clear: the memory is still there
    ObjectBytes decoy;
  };
  class Worker;

  void Step();
  void Note(const std::string& step);

  // Operations; `live` may be destroyed by the time they return.
  void Operate(Effect effect, size_t slot);
  void CallProcess(CallFrame& frame, const Live& live);
  void Destroy(Effect effect, uint32_t flags);
  void LoadEffect();
  void GetInfoEffect();
  uint32_t Enter(CallFrame& frame, size_t slot, const std::vector<uint32_t>& args);

  // The dialog.
  void Click(HWND dialog, int id);
  void PostClick(HWND dialog, int id);
  void Pump();
  void ClickArrives(HWND button, const MSG* posted);

  // The host's handler of every message.
  void OnMessage(void* from, int32_t code, int32_t a, int32_t b);
  void InHandler(void* from);

  // The second thread.
  void StartWorker();
  void Burst();
  void EndWorker();

  // Once quiet: buttons, channels, dead objects' memory.
  void CheckQuiet();
  void EndRun();

  Live* Find(const void* object);
  Live* FindByDialog(HWND dialog);
  Live* AnyLive(bool unshared = false);
  CallFrame FrameFor(const Live& live, const std::string& what);
  // A change to v follows the messages `before` if the caller accepted v.
  static void ExpectChange(CallFrame& frame, const Live& live, int32_t v, bool accepted,
                           const Codes& before);

  Random random_;
  uint64_t seed_;
  int calls_;
  RunCounts counts_;
  FakeHost host_;
  PluginLibrary plugin_{host_};
  HostWindow parent_;
  GuardedPages noAccessPage_{1};  // end() is an address no call may touch
  std::vector<Live> live_;
  std::vector<Dead> dead_;
  std::unique_ptr<Worker> worker_;
  int workerPhase_ = 0;
  uint64_t steps_ = 0;
  int32_t answer11_, answer129_, answer130_;
  std::vector<std::string> recent_;
};

// The run and step in progress, for a crash report.
uint64_t RunningSeed();
const char* RunningStep();
