// One seeded run of random calls into the real DLL through the fake host:
// several live objects, every operation with in-range and absurd arguments
// (slot_models.h), frames at no-access page ends, clicks and commands on the
// dialogs, sent and posted, messages dispatched and objects destroyed
// inside the host's handlers, a second thread setting the channel of one
// object at a time. Failures go to the running test.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/sequence/call_frames.h"
#include "tests/sequence/random.h"
#include "tests/sequence/second_thread.h"
#include "tests/sequence/slot_models.h"
#include "tests/support/dialog_world.h"
#include "tests/support/fake_host.h"
#include "tests/support/guarded_pages.h"
#include "tests/support/teardown_cases.h"

struct RunCounts {
  int mainCalls = 0;    // calls into the DLL from the dialog's thread, handlers' included
  int workerCalls = 0;  // from the second thread
  int inHandlers = 0;   // of the main calls, made inside a handler of the host
  int clicks = 0;       // BM_CLICKs and bare commands, sent and posted
  int destroyedInHandlers = 0;
  int frames = 0;  // Process calls on either thread

  RunCounts& operator+=(const RunCounts& other);
};

class SequenceRun : private Run {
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
  struct Dead {
    void* object;
    HWND dialog;
    bool kept;  // destroyed with bit 0 clear: the memory is still there
    ObjectBytes decoy;
  };
  // How a click reaches the dialog: a BM_CLICK to the button, which moves
  // its check mark and notifies the dialog, or a bare BN_CLICKED command to
  // the dialog, as a host may send it, the button not moving.
  enum class Input { Click, Command };

  // What the models reach of the run.
  Random& random() override { return random_; }
  uint32_t Enter(CallFrame& frame, size_t slot, const std::vector<uint32_t>& args) override;
  const Live* Find(const void* object) override { return FindLive(object); }
  int32_t Answer(int32_t code) const override;
  const void* NoAccess() const override { return noAccessPage_.end(); }

  void Step();
  void Note(const std::string& step);

  // Operations; the object may be destroyed by the time they return.
  void Operate(Effect effect, size_t slot);
  void Destroy(Effect effect, uint32_t flags);
  void LoadEffect();
  void GetInfoEffect();

  // The dialog.
  void Press(HWND dialog, Input input, bool posted);
  void Press(HWND dialog, int id, Input input, bool posted);
  void Pump();
  void Arrives(HWND dialog, int id, Input input, const MSG* posted);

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

  Live* FindLive(const void* object);
  Live* FindByDialog(HWND dialog);
  Live* AnyLive(bool unshared = false);
  CallFrame FrameFor(const Live& live, const std::string& what);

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
  std::unique_ptr<SecondThread> worker_;
  int workerPhase_ = 0;
  uint64_t steps_ = 0;
  int32_t answer11_, answer129_, answer130_;
  std::vector<std::string> recent_;
};

// The run and step in progress, for a crash report.
uint64_t RunningSeed();
const char* RunningStep();
