#include "plugin/qv_effect.h"

#include "plugin/effect_lifetime.h"

QVEffect::QVEffect(HostCallback callback, int32_t context, void* parent)
    : hostCallback(callback),
      hostByte(0),
      hostContext(context),
      zeroWords{0, 0},
      parentWindow(parent),
      wordTwo(2) {}

QVEffect* QVEffect::Destroy(uint32_t flags) {
  this->~QVEffect();
  EndLifetime(this, flags);
  return this;
}

int32_t QVEffect::SendHostMessage(int32_t code, int32_t a, int32_t b) {
  return hostCallback(this, code, a, b);
}

void QVEffect::GetName(char*) {}
void QVEffect::ReservedA() {}
int32_t QVEffect::Process(FrameDescriptor**, FrameDescriptor**, int32_t) { return 1; }
void QVEffect::ReservedB() {}
bool QVEffect::GetPinName(int32_t, int32_t, char*) { return false; }
// Each operation that calls the host holds a HostCall, so that a destruction
// inside the host's handler leaves the memory in place until it returns.
int32_t QVEffect::Signal129() {
  const HostCall call(this);
  return SendHostMessage(MessageSignal129, 0, 0);
}
int32_t QVEffect::Signal130() {
  const HostCall call(this);
  return SendHostMessage(MessageSignal130, 0, 0);
}
int32_t QVEffect::Forward2(int32_t a, int32_t b) {
  const HostCall call(this);
  return SendHostMessage(MessageForward2, a, b);
}
int32_t QVEffect::Forward3(int32_t a, int32_t b) {
  const HostCall call(this);
  return SendHostMessage(MessageForward3, a, b);
}
void QVEffect::SetParameter(int32_t, const int32_t*, int32_t) {}
int32_t QVEffect::GetParameter(int32_t, int32_t*) { return 0; }
int32_t QVEffect::GetBufferRequirements(int32_t, int32_t, BufferRequirements*) { return 0; }
void* QVEffect::GetWindow() { return nullptr; }
int32_t QVEffect::ReservedC(int32_t) { return 0; }
int32_t QVEffect::ReservedD(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 1;
}
int32_t QVEffect::ReservedE(int32_t, int32_t) { return 1; }
void QVEffect::SaveState() {}
void QVEffect::LoadState() {}
void QVEffect::ReservedF(int32_t, int32_t) {}
void QVEffect::ReservedG(int32_t, int32_t) {}
void QVEffect::ReservedH(int32_t, int32_t, int32_t) {}
int32_t QVEffect::ReservedI(int32_t, int32_t, int32_t) { return 0; }
int32_t QVEffect::FormatChanged(int32_t, int32_t, StreamFormat) { return 0; }
int32_t QVEffect::ReservedJ(int32_t, int32_t, int32_t, int32_t) { return 0; }
void QVEffect::RegisterParameters() {}
