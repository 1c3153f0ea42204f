#include <atomic>

#include "hostapi/frame_layout.h"
#include "hostapi/host_records.h"
#include "imaging/and_const.h"
#include "plugin/plug_in.h"

int32_t PlugIn::Process(FrameDescriptor** inputs, FrameDescriptor** outputs, int32_t) {
  const FrameDescriptor* input = inputs[0];
  uint8_t* output = outputs[0]->data;
  // One read: a change made while this frame runs applies to the next one.
  const Channel kept = channel.load(std::memory_order_relaxed);
  uint8_t mask[3];
  ChannelMask(kept, mask);
  const int32_t step = RowStep(input->bytesPerPixel, input->width);
  // A refused frame leaves the output as it was; the host is told nothing.
  if (!StepHoldsRow(step, input->width)) return 1;
  AndConstC3(input->data, step, mask, output, step, input->width, input->height);
  return 1;
}
