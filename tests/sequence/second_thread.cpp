#include "tests/sequence/second_thread.h"

#include <memory>
#include <string>
#include <vector>

#include "tests/sequence/call_frames.h"
#include "tests/sequence/process_frames.h"
#include "tests/sequence/slot_models.h"

namespace {

constexpr DWORD kBurstEnds = 10000;  // ms; its calls take far less

}  // namespace

SecondThread::SecondThread(Effect effect, uint64_t seed, int calls, bool inStep)
    : effect_(effect), random_(seed), calls_(calls), inStep_(inStep) {
  go_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  handle_ = CreateThread(nullptr, 0, &SecondThread::Run, this, 0, nullptr);
}

SecondThread::~SecondThread() {
  Stop();
  if (WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0) TerminateThread(handle_, 1);
  for (HANDLE h : {handle_, go_, done_}) CloseHandle(h);
}

bool SecondThread::Burst(int calls) {
  burst_ = calls;
  SetEvent(go_);
  return WaitForSingleObject(done_, kBurstEnds) == WAIT_OBJECT_0;
}

bool SecondThread::End(DWORD ms) {
  Stop();
  return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0;
}

DWORD WINAPI SecondThread::Run(void* self) {
  static_cast<SecondThread*>(self)->Body();
  return 0;
}

void SecondThread::Stop() {
  stop_ = true;
  SetEvent(go_);
}

void SecondThread::Body() {
  if (!inStep_) {
    for (int i = 0; i < calls_; ++i) OneCall();
    return;
  }
  for (;;) {
    WaitForSingleObject(go_, INFINITE);
    if (stop_) return;
    for (int i = 0; i < burst_; ++i) OneCall();
    SetEvent(done_);
  }
}

void SecondThread::OneCall() {
  CallFrame frame;
  frame.object = effect_.object();
  int32_t value = random_.OneIn(5) ? random_.AnyWord() : random_.Between(0, 2);
  int32_t out = 0x5A5A5A5A;
  std::unique_ptr<ProcessFrames> frames;
  size_t slot;
  std::vector<uint32_t> args;
  switch (random_.Below(8)) {
    case 4:
      slot = SlotLoadState;
      frame.allowed = {{MessageLoadState}};
      if (!random_.OneIn(4)) frame.restore = value;
      break;
    case 5:
      slot = SlotGetParameter;
      args = {Word(kChannelParameterId), Word(&out)};
      break;
    case 6:
      slot = SlotSaveState;
      frame.allowed = {{MessageSaveState}};
      frame.payload = [&frame](int32_t, int32_t, int32_t b) {
        const int32_t saved = *At<const int32_t>(b);
        if (saved < 0 || saved > 2) Fail(frame.what + " saved " + std::to_string(saved));
      };
      break;
    case 7:
      slot = SlotProcess;
      frames = std::make_unique<ProcessFrames>(random_);
      break;
    default:
      slot = SlotSetParameter;
      args = {Word(kChannelParameterId), Word(&value), 0};
      if (static_cast<uint32_t>(value) <= 2) frame.allowed.push_back(kChange);
      break;
  }
  frame.what = std::string("the second thread's ") + kSlotModels[slot].name;
  FrameDescriptor* inputs[1] = {frames ? frames->input() : nullptr};
  FrameDescriptor* outputs[1] = {frames ? frames->output() : nullptr};
  if (frames) args = {Word(inputs), Word(outputs), 0};
  PushFrame(&frame);
  const uint32_t result = effect_.Call(slot, args);
  PopFrame();
  ++made_;
  if (frames) ++frames_;
  if (std::string p = EndProblem(frame); !p.empty()) Fail(p);
  if (slot == SlotGetParameter && (result != 0 || out < 0 || out > 2)) {
    Fail(frame.what + " returned " + std::to_string(result) + " and the channel " +
         std::to_string(out));
  }
  if (frames) {
    if (std::string p = frames->Problem({0, 1, 2}); !p.empty()) {
      Fail(frame.what + " of " + frames->what() + ": " + p);
    }
  }
}
