// The host-defined base of every effect object. Its virtual operations are
// the host's table of 26 entries, in this order; the fields are the host's
// object layout. Both are fixed by the host binary: see
// hostapi/host_interface.h and effect_layout.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Complete types: stdcall decoration and the bytes popped depend on them.
#include "hostapi/host_interface.h"

class QVEffect {
 public:
  QVEffect(HostCallback callback, int32_t context, void* parent);

  // Every object is allocated with its lifetime record in front of it
  // (effect_lifetime.h); the host sees the object only. Null when memory
  // runs out.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* object) noexcept;

  // Slot 0. The host calls it as a thiscall with one flags word; a C++
  // virtual destructor would take two slots with this compiler.
  virtual QVEffect* __thiscall Destroy(uint32_t flags);

  virtual void __stdcall GetName(char* buffer);
  virtual void __stdcall ReservedA();
  virtual int32_t __stdcall Process(FrameDescriptor** inputs, FrameDescriptor** outputs,
                                    int32_t unused);
  virtual void __stdcall ReservedB();
  virtual bool __stdcall GetPinName(int32_t index, int32_t kind, char* buffer);
  virtual int32_t __stdcall Signal129();
  virtual int32_t __stdcall Signal130();
  virtual int32_t __stdcall Forward2(int32_t a, int32_t b);
  virtual int32_t __stdcall Forward3(int32_t a, int32_t b);
  virtual void __stdcall SetParameter(int32_t id, const int32_t* value, int32_t unused);
  virtual int32_t __stdcall GetParameter(int32_t id, int32_t* out);
  virtual int32_t __stdcall GetBufferRequirements(int32_t unused, int32_t direction,
                                                  BufferRequirements* record);
  virtual void* __stdcall GetWindow();
  virtual int32_t __stdcall ReservedC(int32_t);
  virtual int32_t __stdcall ReservedD(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t);
  virtual int32_t __stdcall ReservedE(int32_t, int32_t);
  virtual void __stdcall SaveState();
  virtual void __stdcall LoadState();
  virtual void __stdcall ReservedF(int32_t, int32_t);
  virtual void __stdcall ReservedG(int32_t, int32_t);
  virtual void __stdcall ReservedH(int32_t, int32_t, int32_t);
  virtual int32_t __stdcall ReservedI(int32_t, int32_t, int32_t);
  virtual int32_t __stdcall FormatChanged(int32_t a, int32_t b, StreamFormat format);
  virtual int32_t __stdcall ReservedJ(int32_t, int32_t, int32_t, int32_t);
  virtual void __stdcall RegisterParameters();

  // Every message to the host goes through here; the callback is read anew
  // from the object each time.
  int32_t SendHostMessage(int32_t code, int32_t a, int32_t b);

  HostCallback hostCallback;
  uint32_t hostWords[3];  // the host's; never written by the plug-in
  uint8_t hostByte;
  int32_t hostContext;
  uint32_t zeroWords[2];
  void* parentWindow;
  uint32_t wordTwo;

 protected:
  ~QVEffect() = default;  // objects end through Destroy only
};
