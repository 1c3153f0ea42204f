// What the sequence test expects of each call into an object, and the calls
// running on each thread. Every message the host receives belongs to the
// innermost call on the thread that sends it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/host_messages.h"

using Codes = std::vector<int32_t>;

inline const Codes kChange = {MessageChannelChanging, MessageChannelStored, MessageChannelChanged};

struct CallFrame {
  const void* object = nullptr;  // null: a click on the dialog of a destroyed object
  std::string what;
  std::vector<Codes> allowed{{}};  // the whole message sequences it may send
  Codes got;
  std::optional<int32_t> changeTo;  // the channel from message 132 on
  std::optional<int32_t> restore;   // LoadState: written through b of message 14
  bool cut = false;                 // destroyed inside a handler: sends nothing more
  // Checks a message's words and what b points to; may be empty.
  std::function<void(int32_t code, int32_t a, int32_t b)> payload;
};

// The calls running on this thread, innermost last.
const std::vector<CallFrame*>& RunningFrames();
void PushFrame(CallFrame* frame);
void PopFrame();

// True when `got` could still become one of `allowed`.
bool CouldBecomeAllowed(const CallFrame& frame);
// Empty when the messages the call sent are what it may send.
std::string EndProblem(const CallFrame& frame);
std::string DescribeAllowed(const std::vector<Codes>& allowed);

// Test failures from any thread: on the thread that runs the test they fail
// it at once; from other threads they wait for TakeFailures.
void MarkTestThread();
bool OnTestThread();
void Fail(const std::string& message);
std::vector<std::string> TakeFailures();
