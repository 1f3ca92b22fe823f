#include "stream/FrameSlot.h"

#include <orvanesdk/OxTypes.h>

#include <climits>
#include <cstring>
#include <utility>

#include "log/OxLogger.h"

namespace ox::stream {

GstFlowReturn FrameSlot::StoreFrom(GstAppSink* sink, GstClockTime wait) {
  gst::SamplePtr sample(gst_app_sink_try_pull_sample(sink, wait));
  if (!sample) return GST_FLOW_ERROR;
  // Samples that reached the sink before the hand-over was armed are still
  // queued in it, older than the one that raised this call: take them all
  // and keep the newest, or every frame would be handed over a frame late.
  while (GstSample* newer = gst_app_sink_try_pull_sample(sink, 0)) sample.reset(newer);
  Store(std::move(sample));
  return GST_FLOW_OK;
}

void FrameSlot::Store(gst::SamplePtr sample) {
  {
    std::lock_guard lock(mutex);
    newest.swap(sample);
    ready = true;
  }
  arrived.notify_all();
  // `sample` now holds the replaced frame and drops it outside the lock.
}

void FrameSlot::Clear() {
  gst::SamplePtr dropped;
  std::lock_guard lock(mutex);
  newest.swap(dropped);
  ready = false;
}

gst::SamplePtr FrameSlot::TakeNext(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!arrived.wait_until(lock, deadline, [this] { return ready; }) || !newest) return nullptr;
  ready = false;
  return gst::SamplePtr(gst_sample_ref(newest.get()));
}

void FrameSlot::PutBack(const GstSample* sample) {
  std::lock_guard lock(mutex);
  if (newest.get() == sample) ready = true;
}

int FrameSlot::CopyNext(uint8_t* buffer, size_t capacity, int* size,
                        std::chrono::milliseconds timeout) {
  const gst::SamplePtr sample = TakeNext(timeout);
  if (!sample) return OX_FRAME_TIMEOUT;
  const int result = ProcessGstSampleForGetImage(sample.get(), buffer, capacity, size);
  if (result == OX_FRAME_TOO_SMALL) PutBack(sample.get());
  return result;
}

int FrameSlot::UsableBuffer(OxCallSite site, GstSample* sample, GstBuffer*& buffer) {
  buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
  if (!buffer) {
    OX_ERROR_AT(site, "Failed to get buffer from sample");
    return OX_FRAME_ERROR;
  }
  if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_CORRUPTED)) {
    OX_WARN_AT(site, "Buffer has corruption flag");
    return OX_FRAME_CORRUPTED;
  }
  return OX_FRAME_OK;
}

int FrameSlot::ProcessGstSampleForGetImage(GstSample* sample, uint8_t* buffer, size_t capacity,
                                           int* size) {
  GstBuffer* frame = nullptr;
  if (const int usable = UsableBuffer(OX_CALL_SITE, sample, frame); usable != OX_FRAME_OK)
    return usable;
  const gst::ReadMapping mapping(frame);
  if (!mapping.Mapped()) {
    OX_ERROR("Failed to map buffer");
    return OX_FRAME_ERROR;
  }
  // The byte count travels back as an int.
  if (mapping.Size() > static_cast<gsize>(INT_MAX)) {
    OX_ERROR("Frame of {} bytes is too large to deliver", mapping.Size());
    return OX_FRAME_ERROR;
  }
  if (mapping.Size() > capacity) {
    OX_ERROR("Frame of {} bytes does not fit the buffer of {} bytes", mapping.Size(), capacity);
    *size = static_cast<int>(mapping.Size());
    return OX_FRAME_TOO_SMALL;
  }
  std::memcpy(buffer, mapping.Data(), mapping.Size());
  *size = static_cast<int>(mapping.Size());
  return OX_FRAME_OK;
}

}  // namespace ox::stream
