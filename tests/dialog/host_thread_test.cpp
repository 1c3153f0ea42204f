// Channel changes from a host thread other than the dialog's (an automation
// or playback thread) while the dialog's thread waits for that thread
// without dispatching, as a host's interface thread may. Every wait is
// bounded, so a change that waits for the dialog's thread fails the test
// instead of hanging it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/dialog_world.h"
#include "tests/support/teardown_cases.h"

namespace {

constexpr DWORD kPromptly = 3000;  // ms; the calls themselves take far less

// Dispatches what is queued for this thread's windows, as a message loop would.
void DispatchQueued() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

class Worker {
 public:
  explicit Worker(std::function<void()> work) : work_(std::move(work)) {
    handle_ = CreateThread(nullptr, 0, &Worker::Run, this, 0, &id_);
  }
  ~Worker() {
    if (!Ended()) {
      // Never leave it running over the test's objects.
      Rescue();
      if (!Ended()) TerminateThread(handle_, 1);
    }
    CloseHandle(handle_);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  HANDLE handle() const { return handle_; }
  DWORD id() const { return id_; }
  bool Ended() const { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }
  // A wait that dispatches, so that a worker stuck in a sent message ends.
  void Rescue() const {
    for (int i = 0; i < 500 && !Ended(); ++i) {
      MsgWaitForMultipleObjects(1, &handle_, FALSE, 10, QS_ALLINPUT);
      DispatchQueued();
    }
  }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<Worker*>(self)->work_();
    return 0;
  }
  std::function<void()> work_;
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
};

// The dialog's thread waits for the workers without dispatching. False when
// they did not all end in time; they are then rescued by dispatching.
bool EndWhileBlocked(const std::vector<const Worker*>& workers) {
  std::vector<HANDLE> handles;
  for (const Worker* w : workers) handles.push_back(w->handle());
  const DWORD waited =
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, kPromptly);
  if (waited < WAIT_OBJECT_0 + handles.size()) return true;
  for (const Worker* w : workers) w->Rescue();
  return false;
}

// BM_SETCHECK as the three radio buttons receive it: (id, state).
std::vector<std::pair<int, WPARAM>> g_setChecks;
WNDPROC g_buttonProc = nullptr;
LRESULT CALLBACK RecordingButton(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BM_SETCHECK) g_setChecks.emplace_back(GetDlgCtrlID(button), wParam);
  return CallWindowProcA(g_buttonProc, button, message, wParam, lParam);
}

std::vector<std::pair<int, WPARAM>> UpdateTo(int32_t channel) {
  return {{IDC_RED_CHANNEL, BST_UNCHECKED},
          {IDC_GREEN_CHANNEL, BST_UNCHECKED},
          {IDC_BLUE_CHANNEL, BST_UNCHECKED},
          {IDC_RED_CHANNEL + channel, BST_CHECKED}};
}

class HostThread : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = plugin.LoadEffect(0, parent.handle());
    dialog = effect.dialog();
    ASSERT_TRUE(IsWindow(dialog)) << "no dialog";
  }
  void TearDown() override {
    if (effect.object() != nullptr) effect.Destroy(1);
  }
  // From here on the buttons of the fixture's dialog record what they get.
  void RecordButtons() {
    for (int id : {IDC_RED_CHANNEL, IDC_GREEN_CHANNEL, IDC_BLUE_CHANNEL}) {
      const HWND button = GetDlgItem(dialog, id);
      if (GetWindowLongPtrA(button, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&RecordingButton)) {
        continue;
      }
      g_buttonProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingButton)));
    }
    g_setChecks.clear();
  }
  FakeHost host;
  PluginLibrary plugin{host};
  HostWindow parent;
  Effect effect{nullptr};
  HWND dialog = nullptr;
};

// The interface thread waits for a worker that changes the channel. The
// change runs on the worker, its messages too; the buttons follow once the
// dialog's thread dispatches.
TEST_F(HostThread, ChangeDoesNotWaitForTheDialogsThread) {
  struct Case {
    const char* what;
    std::optional<int32_t> state;  // restored through LoadState, else SetParameter(1, 2)
    std::vector<int32_t> codes;
    int32_t channel;
  } cases[] = {
      {"SetParameter(1, 2)", std::nullopt, kChangeSequence, 2},
      {"LoadState of 1", 1, ThenChange({MessageLoadState}), 1},
      {"LoadState of nothing", 0, ThenChange({MessageLoadState}), 0},
  };
  for (const Case& c : cases) {
    if (c.channel == 0) effect.SetChannel(2);
    host.Clear();
    RecordButtons();
    Worker worker([&] {
      if (c.state) {
        host.stateToRestore = c.state;
        effect.Call(SlotLoadState);
      } else {
        effect.SetChannel(2);
      }
    });
    ASSERT_TRUE(EndWhileBlocked({&worker}))
        << c.what << " on another thread waited for the dialog's thread";
    host.stateToRestore.reset();
    const auto messages = host.Messages();
    EXPECT_EQ(CodesOf(messages), c.codes) << c.what << ": came " << Describe(CodesOf(messages));
    for (const auto& m : messages) {
      EXPECT_EQ(m.thread, worker.id()) << c.what << ": message " << m.code << " not on the worker";
    }
    EXPECT_EQ(effect.channel(), c.channel) << c.what;
    EXPECT_TRUE(g_setChecks.empty()) << c.what << ": the buttons were set from the worker";
    DispatchQueued();
    EXPECT_EQ(g_setChecks, UpdateTo(c.channel)) << c.what << ": update once dispatched";
    EXPECT_EQ(Checked(dialog), OnlyChecked(c.channel)) << c.what;
  }
}

// On the dialog's own thread the update stays immediate and in its order.
TEST_F(HostThread, OnTheDialogsThreadTheUpdateIsImmediate) {
  RecordButtons();
  effect.SetChannel(2);
  EXPECT_EQ(g_setChecks, UpdateTo(2)) << "SetParameter";
  g_setChecks.clear();
  host.stateToRestore = 1;
  effect.Call(SlotLoadState);
  host.stateToRestore.reset();
  EXPECT_EQ(g_setChecks, UpdateTo(1)) << "LoadState";
  g_setChecks.clear();
  DispatchQueued();
  EXPECT_TRUE(g_setChecks.empty()) << "a second update came when dispatching";
  EXPECT_EQ(Checked(dialog), OnlyChecked(1));
}

// Quick changes from several threads, the dialog's thread either blocked
// throughout or dispatching meanwhile: the buttons end on the last channel.
TEST_F(HostThread, ManyThreadsEndOnTheLastChannel) {
  for (bool dispatching : {false, true}) {
    const char* what = dispatching ? "dispatching meanwhile" : "blocked throughout";
    std::vector<std::unique_ptr<Worker>> workers;
    for (int32_t t = 0; t < 4; ++t) {
      workers.push_back(std::make_unique<Worker>([&, t] {
        for (int32_t i = 0; i < 300; ++i) effect.SetChannel((i + t) % 3);
        if (t == 0) {
          host.stateToRestore = 1;
          effect.Call(SlotLoadState);
        }
      }));
    }
    std::vector<const Worker*> all;
    for (const auto& w : workers) all.push_back(w.get());
    if (dispatching) {
      for (int i = 0; i < 1000 && !std::all_of(all.begin(), all.end(),
                                               [](const Worker* w) { return w->Ended(); });
           ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        DispatchQueued();
      }
    }
    ASSERT_TRUE(EndWhileBlocked(all)) << what << ": a change waited for the dialog's thread";
    host.stateToRestore.reset();
    DispatchQueued();
    const int32_t last = effect.channel();
    EXPECT_EQ(Checked(dialog), OnlyChecked(last)) << what << ": the channel ended at " << last;
  }
}

// A click after a queued change is newer: the update must not undo it.
TEST_F(HostThread, ClickAfterAQueuedChangeStays) {
  Worker worker([&] { effect.SetChannel(2); });
  ASSERT_TRUE(EndWhileBlocked({&worker})) << "SetParameter waited for the dialog's thread";
  Click(dialog, IDC_GREEN_CHANNEL);
  DispatchQueued();
  EXPECT_EQ(effect.channel(), 1);
  EXPECT_EQ(Checked(dialog), OnlyChecked(1)) << "the queued blue came back over the click";
}

// The host handles a click's message on the dialog's thread and dispatches
// that thread's messages meanwhile (a modal box, a progress loop). Whatever
// moves the buttons in there (an update queued by another thread, the host's
// own change, another click), the buttons end on the channel; with nothing
// in there to move them, the click makes no button call.
TEST_F(HostThread, ButtonsEndOnTheChannelWhateverRunsInsideAClick) {
  const DWORD dialogThread = GetCurrentThreadId();
  struct Case {
    const char* what;
    bool queued;  // done on a worker before the click, shown when dispatched
    std::function<void()> run;
  };
  const auto restore = [this](int32_t state) {
    host.stateToRestore = state;
    effect.Call(SlotLoadState);
    host.stateToRestore.reset();
  };
  const Case cases[] = {
      {"nothing", false, [] {}},
      {"SetParameter(1, 0) queued", true, [&] { effect.SetChannel(0); }},
      {"LoadState of 0 queued", true, [&] { restore(0); }},
      {"SetParameter(1, 0) in the handler", false, [&] { effect.SetChannel(0); }},
      {"LoadState of 0 in the handler", false, [&] { restore(0); }},
      {"a click on Red in the handler", false, [&] { Click(dialog, IDC_RED_CHANNEL); }},
  };
  for (const Case& c : cases) {
    for (int32_t during : kChangeSequence) {
      const std::string what = std::string(c.what) + ", dispatched in the handler of " +
                               std::to_string(during) + " of a click on Green";
      effect.SetChannel(2);
      if (c.queued) {
        Worker worker(c.run);
        ASSERT_TRUE(EndWhileBlocked({&worker})) << what << ": the change waited";
        ASSERT_EQ(effect.channel(), 0) << what;
      }
      RecordButtons();
      bool started = false, inside = false;
      host.onMessage = [&](void*, int32_t code, int32_t, int32_t) {
        if (GetCurrentThreadId() != dialogThread) return;
        // The automatic buttons moved themselves before the click's first message.
        if (!started) g_setChecks.clear();
        started = true;
        if (inside || code != during) return;
        inside = true;
        if (!c.queued) c.run();
        DispatchQueued();
      };
      Click(dialog, IDC_GREEN_CHANNEL);
      host.onMessage = nullptr;
      DispatchQueued();
      ASSERT_TRUE(inside) << what << ": message " << during << " never came";
      const int32_t channel = effect.channel();
      if (c.queued) {
        EXPECT_EQ(channel, 1) << what << ": the click is the newer change";
      }
      EXPECT_EQ(Checked(dialog), OnlyChecked(channel)) << what << ": the channel is " << channel;
      if (std::string(c.what) == "nothing") {
        EXPECT_TRUE(g_setChecks.empty())
            << what << ": the click set " << g_setChecks.size() << " check states itself";
      }
    }
  }
}

// A click reaches the dialog while another thread's change waits in its
// queue, the buttons still showing the channel before it: as a BM_CLICK to
// the button, which moves its check mark, or as a bare command, which a host
// may send without the button moving; sent, or posted before or after the
// change. Taking the update, the click leaves the buttons on the channel,
// whether or not its own change changed anything, and a later change from
// another thread still shows once dispatched. With nothing queued, a bare
// command leaves the buttons as they were and makes no button call.
TEST_F(HostThread, ClickWhileAnUpdateIsQueuedShowsTheChannel) {
  enum class When { Sent, PostedBeforeTheChange, PostedAfterTheChange };
  const struct {
    const char* what;
    bool command;  // a bare WM_COMMAND to the dialog, else BM_CLICK to the button
    When when;
  } arrivals[] = {
      {"a sent BM_CLICK", false, When::Sent},
      {"a BM_CLICK posted before the change", false, When::PostedBeforeTheChange},
      {"a BM_CLICK posted after the change", false, When::PostedAfterTheChange},
      {"a sent command", true, When::Sent},
      {"a command posted before the change", true, When::PostedBeforeTheChange},
      {"a command posted after the change", true, When::PostedAfterTheChange},
  };
  for (const auto& arrival : arrivals) {
    for (int32_t shown : {0, 1, 2}) {
      for (int32_t queued : {0, 1, 2}) {
        for (int32_t clicked : {0, 1, 2}) {
          const std::string what = std::string(arrival.what) + " for " + std::to_string(clicked) +
                                   ", the buttons on " + std::to_string(shown) +
                                   ", the other thread setting " + std::to_string(queued);
          effect.SetChannel(shown);
          ASSERT_EQ(Checked(dialog), OnlyChecked(shown)) << what;
          const int id = IDC_RED_CHANNEL + clicked;
          const HWND button = GetDlgItem(dialog, id);
          const auto deliver = [&](bool post) {
            const HWND to = arrival.command ? dialog : button;
            const UINT message = arrival.command ? WM_COMMAND : BM_CLICK;
            const WPARAM wParam = arrival.command ? MAKEWPARAM(id, BN_CLICKED) : 0;
            const LPARAM lParam = arrival.command ? reinterpret_cast<LPARAM>(button) : 0;
            if (post) {
              PostMessageA(to, message, wParam, lParam);
            } else {
              SendMessageA(to, message, wParam, lParam);
            }
          };
          if (arrival.when == When::PostedBeforeTheChange) deliver(true);
          {
            Worker worker([&] { effect.SetChannel(queued); });
            ASSERT_TRUE(EndWhileBlocked({&worker})) << what << ": the change waited";
          }
          host.Clear();
          RecordButtons();
          // A bare command that finds nothing queued moves the channel only;
          // one posted after the change finds the update shown before it.
          const int32_t expected = !arrival.command                             ? clicked
                                   : arrival.when == When::PostedAfterTheChange ? queued
                                   : shown == queued                            ? shown
                                                                                : clicked;
          if (arrival.when == When::Sent) {
            deliver(false);
            EXPECT_EQ(Checked(dialog), OnlyChecked(expected))
                << what << ": right after the click, on channel " << effect.channel();
            if (arrival.command && shown == queued) {
              EXPECT_TRUE(g_setChecks.empty()) << what << ": an undisturbed command set "
                                               << g_setChecks.size() << " check states";
            }
          } else if (arrival.when == When::PostedAfterTheChange) {
            deliver(true);
          }
          DispatchQueued();
          const auto codes = clicked == queued ? std::vector<int32_t>{} : kChangeSequence;
          EXPECT_EQ(host.Codes(), codes) << what << ": came " << Describe(host.Codes());
          EXPECT_EQ(effect.channel(), clicked) << what;
          EXPECT_EQ(Checked(dialog), OnlyChecked(expected)) << what << ", once dispatched";
          const int32_t later = (clicked + 1) % 3;
          {
            Worker worker([&] { effect.SetChannel(later); });
            ASSERT_TRUE(EndWhileBlocked({&worker})) << what << ": the later change waited";
          }
          DispatchQueued();
          EXPECT_EQ(Checked(dialog), OnlyChecked(later))
              << what << ": a later change to " << later << " from the other thread";
        }
      }
    }
  }
}

// The object is destroyed before its dialog's thread takes the queued
// update: the update touches nothing of it and the dialog does nothing more.
TEST_F(HostThread, UpdateQueuedBeforeTheDestructorTouchesNothing) {
  for (uint32_t flags : {0u, 1u}) {
    const Effect doomed = plugin.LoadEffect(0, parent.handle());
    const HWND doomedDialog = doomed.dialog();
    ASSERT_TRUE(IsWindow(doomedDialog));
    Worker worker([&] { doomed.SetChannel(2); });
    ASSERT_TRUE(EndWhileBlocked({&worker})) << "SetParameter waited for the dialog's thread";
    doomed.Destroy(flags);
    const ObjectBytes decoy = Decoy(doomedDialog);
    if (flags == 0) std::memcpy(doomed.object(), decoy.data(), decoy.size());
    host.Clear();
    DispatchQueued();
    EXPECT_EQ(Checked(doomedDialog), OnlyChecked(0)) << "flags " << flags << ": buttons moved";
    EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "flags " << flags;
    if (flags == 0) {
      EXPECT_EQ(ObjectDiff(BytesOf(doomed.object()), decoy), "") << "the dead object was written";
    }
    DestroyWindow(doomedDialog);
  }
}

}  // namespace
