// Broken or bare plug-ins for the host's error paths, one per build variant:
//   VX_FIXTURE_NO_LOAD      exports GetInfoEffect only
//   VX_FIXTURE_NULL_EFFECT  LoadEffect gives no effect
//   VX_FIXTURE_BARE         an effect that registers no choices and has no window
//   VX_FIXTURE_SWAPPED      as NULL_EFFECT, its exports at each other's ordinals
#include <cstdint>
#include <cstring>

namespace {

using Callback = int32_t(__stdcall*)(void*, int32_t, int32_t, int32_t);

// 26 entries in the host's order; only those the host calls do anything.
class BareEffect {
 public:
  virtual void* __thiscall Destroy(uint32_t flags) {
    if ((flags & 1) != 0) delete this;
    return this;
  }
  virtual void __stdcall GetName(char* buffer) { std::memcpy(buffer, "Bare", 5); }
  virtual void __stdcall ReservedA() {}
  virtual int32_t __stdcall Process(void**, void**, int32_t) { return 1; }
  virtual void __stdcall ReservedB() {}
  virtual bool __stdcall GetPinName(int32_t, int32_t, char* buffer) {
    std::memcpy(buffer, "Pin", 4);
    return true;
  }
  virtual int32_t __stdcall Signal129() { return 0; }
  virtual int32_t __stdcall Signal130() { return 0; }
  virtual int32_t __stdcall Forward2(int32_t, int32_t) { return 0; }
  virtual int32_t __stdcall Forward3(int32_t, int32_t) { return 0; }
  virtual void __stdcall SetParameter(int32_t, const int32_t*, int32_t) {}
  virtual int32_t __stdcall GetParameter(int32_t, int32_t*) { return 0; }
  virtual int32_t __stdcall GetBufferRequirements(int32_t, int32_t, void*) { return 0; }
  virtual void* __stdcall GetWindow() { return nullptr; }
  virtual int32_t __stdcall ReservedC(int32_t) { return 0; }
  virtual int32_t __stdcall ReservedD(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t) {
    return 1;
  }
  virtual int32_t __stdcall ReservedE(int32_t, int32_t) { return 1; }
  virtual void __stdcall SaveState() {}
  virtual void __stdcall LoadState() {}
  virtual void __stdcall ReservedF(int32_t, int32_t) {}
  virtual void __stdcall ReservedG(int32_t, int32_t) {}
  virtual void __stdcall ReservedH(int32_t, int32_t, int32_t) {}
  virtual int32_t __stdcall ReservedI(int32_t, int32_t, int32_t) { return 0; }
  struct Format {
    int32_t words[9];
  };
  virtual int32_t __stdcall FormatChanged(int32_t, int32_t, Format) { return 0; }
  virtual int32_t __stdcall ReservedJ(int32_t, int32_t, int32_t, int32_t) { return 0; }
  virtual void __stdcall RegisterParameters() {}

 protected:
  virtual ~BareEffect() = default;
};

}  // namespace

extern "C" {

__declspec(dllexport) void __stdcall GetInfoEffect(char* name, int32_t* kind, uint32_t*) {
  std::memcpy(name, "Fixture", 8);
  *kind = 75;
}

#ifndef VX_FIXTURE_NO_LOAD
__declspec(dllexport) void* __stdcall LoadEffect(Callback, int32_t, void*) {
#ifdef VX_FIXTURE_BARE
  return new BareEffect;
#else
  return nullptr;
#endif
}
#endif

}  // extern "C"
