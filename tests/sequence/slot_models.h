// What each operation of the effect interface may send and must return or
// write when the sequence test calls it: one small model per slot, in a
// table the run picks from. The run (sequence_run.h) makes the calls and
// keeps the books; a model only says what the call is and what it expects.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sequence/call_frames.h"
#include "tests/sequence/random.h"
#include "tests/support/fake_host.h"

// A live object as the run knows it.
struct Live {
  Effect effect{nullptr};
  HWND window = nullptr;    // the dialog as created: GetWindow's answer
  HWND dialog = nullptr;    // the same, null once the host destroyed it
  int32_t channel = 0;      // what the object must hold; unknown while shared
  bool shared = false;      // the second thread calls it now
  bool buttonsLag = false;  // a command moved the channel but not the buttons
};

// What a model reaches of the run that calls it.
class Run {
 public:
  virtual Random& random() = 0;
  // Makes the call on the dialog's thread; what it sends is checked
  // against frame.allowed as it comes and once it returns.
  virtual uint32_t Enter(CallFrame& frame, size_t slot, const std::vector<uint32_t>& args) = 0;
  // The run's books on a live object; null once it is destroyed.
  virtual const Live* Find(const void* object) = 0;
  // What the host answers to a message.
  virtual int32_t Answer(int32_t code) const = 0;
  // An address that no call may touch.
  virtual const void* NoAccess() const = 0;

 protected:
  ~Run() = default;
};

// One call being modelled. `live` is as it was before the call: the object
// may be gone once the call returns.
struct Operation {
  Run& run;
  CallFrame& frame;
  const Live& live;
  size_t slot;

  Random& random() const { return run.random(); }
  uint32_t Call(const std::vector<uint32_t>& args) const { return run.Enter(frame, slot, args); }
  void Fail(const std::string& what) const;
};

struct SlotModel {
  size_t slot;
  const char* name;
  uint32_t weight;               // how often the run picks it
  void (*model)(Operation& op);  // null: the destructor, which the run makes itself
};
extern const SlotModel kSlotModels[SlotCount];

// A slot other than the destructor, by weight.
size_t RandomSlot(Random& random);

// A change to v, accepted or not by the caller's range test, follows the
// messages `before`.
void ExpectChange(CallFrame& frame, const Live& live, int32_t v, bool accepted,
                  const Codes& before);

// The address a message's b carries.
template <typename T>
T* At(int32_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<uint32_t>(b)));
}
