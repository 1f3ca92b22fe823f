/*
 * Carries a MIPI camera from opening to frames. Construction opens the capture node and the sensor
 * sub-device. Listing or setting a format detects the board first; SetFormat then prepares the
 * sub-devices and rebuilds the media family's pipeline, which Start and Stop drive. GStreamer's
 * streaming thread delivers samples through OnNewSample into the pipeline's frame store, from
 * which GetImage copies and GetImageFd exports. Exported descriptors are recorded in a
 * mutex-guarded set, so ReleaseImageFd closes only those.
 */
#include "stream/mipi/MIPICameraStreamer.h"

#include <fcntl.h>
#include <gst/allocators/gstdmabuf.h>
#include <orvanesdk/OxMedia.h>

#include <chrono>
#include <mutex>
#include <utility>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "platform/SystemFd.h"
#include "stream/PixelFormats.h"

namespace {

// Sensors and bridges on MIPI boards can take a while to change state.
constexpr GstClockTime kStateTimeout = 10 * GST_SECOND;
// The streaming thread never blocks long on a sample it was told about.
constexpr GstClockTime kSamplePullTimeout = 10 * GST_MSECOND;

}  // namespace

MIPICameraStreamer::MIPICameraStreamer(const cameraInfo& info)
    : CameraStreamer(info), pipeline({kStateTimeout, kSamplePullTimeout}) {
  auto& system = ox::platform::Current();
  // Both nodes are opened read-write and nonblocking; the format-list code enumerates through
  // these descriptors.
  videoFd = ox::platform::UniqueFd(system.Open(info.devicePath, O_RDWR | O_NONBLOCK));
  sensorFd = ox::platform::UniqueFd(system.Open(info.sensorEntity, O_RDWR | O_NONBLOCK));
}

MIPICameraStreamer::~MIPICameraStreamer() {
  // Tears down only a built pipeline, so a streamer whose format was never set has nothing to
  // stop.
  if (pipeline.Exists()) StopStreaming();
}

// Caches the board and kernel generation; `boardDetected` lets SetFormat skip detection after a
// format list.
void MIPICameraStreamer::DetectBoard() {
  platform = GetPlatform();
  kernel66 = IsKernel66OrLater();
  boardDetected = true;
}

int MIPICameraStreamer::GetFormatList(std::vector<OxFormat>& list) {
  DetectBoard();
  // Example: an i.MX8MM on kernel 6.6 lists from the sensor sub-device, while the same board on an
  // older kernel falls through to the capture node's list.
  const bool sensorLists =
      info.mediaFamily == MEDIA_FAMILY_TI || info.mediaFamily == MEDIA_FAMILY_IPU6 ||
      info.mediaFamily == MEDIA_FAMILY_RPI || (platform == PLATFORM_IMX8MM && kernel66);
  if (sensorLists) return GetV4L2SubdevFormatList(list);
  if ((platform == PLATFORM_IMX95 || platform == PLATFORM_IMX93) && kernel66)
    return GetIMX66FormatList(list);
  return GetGenericFormatList(list);
}

int MIPICameraStreamer::PrepareSubdevices(OxFormat format) {
  // Raspberry Pi 5 is prepared on any kernel. The others are prepared only from 6.6, and boards
  // not named here need nothing.
  if (platform == PLATFORM_RPI5) return SetRaspberryPiActiveFormat(format);
  if (!kernel66) return 0;
  if (platform == PLATFORM_IMX95 || platform == PLATFORM_IMX93) return SetIMX66ActiveFormat(format);
  if (platform == PLATFORM_IMX8MM) return SetIMX8MMFormat(format);
  return 0;
}

int MIPICameraStreamer::SetFormat(OxFormat format) {
  // A caller that knows its mode need not list the formats first: the
  // preparation depends on the board all the same.
  if (!boardDetected) DetectBoard();
  // Preparation comes before the old pipeline is stopped, so a failure here leaves a running
  // pipeline as it was.
  if (PrepareSubdevices(format) != 0) {
    OX_ERROR("Failed to set format to entities");
    return -1;
  }
  if (pipeline.Exists()) StopStreaming();
  // SetFormat may be the first GStreamer use in the process, so GStreamer is initialized here
  // once.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  switch (info.mediaFamily) {
    case MEDIA_FAMILY_TI: return TISetFormat(format);
    case MEDIA_FAMILY_JETSON: return JetsonSetFormat(format);
    case MEDIA_FAMILY_IPU6: return IntelSetFormat(format);
    default: return GenericSetFormat(format);
  }
}

int MIPICameraStreamer::StartStreaming() {
  return pipeline.Start(OX_CALL_SITE, ox::stream::CallbacksOf<MIPICameraStreamer>(), this);
}

int MIPICameraStreamer::StopStreaming() {
  return pipeline.Stop(OX_CALL_SITE);
}

GstFlowReturn MIPICameraStreamer::OnNewSample(GstAppSink* sink, gpointer user) {
  // `user` is the streamer that StartStreaming registered with the callbacks.
  return static_cast<MIPICameraStreamer*>(user)->pipeline.StoreNewSample(sink);
}

GstFlowReturn MIPICameraStreamer::OnNewPreroll(GstAppSink*, gpointer) {
  OX_TRACE("GStreamer preroll received");
  return GST_FLOW_OK;
}

void MIPICameraStreamer::OnEOS(GstAppSink*, gpointer) {
  OX_INFO("GStreamer EOS received");
}

int MIPICameraStreamer::GetImage(uint8_t* buffer, size_t capacity, int* size, uint16_t timeoutMs) {
  return pipeline.CopyNextFrame(OX_CALL_SITE, buffer, capacity, size, timeoutMs);
}

int MIPICameraStreamer::GetImageFd(int* fd, uint16_t timeoutMs) {
  if (!pipeline.Exists()) {
    OX_ERROR("Pipeline not initialized");
    return OX_FRAME_ERROR;
  }
  if (!fd) {
    OX_ERROR("No place given for the descriptor");
    return OX_FRAME_ERROR;
  }
  const int state = pipeline.CheckState(OX_CALL_SITE);
  if (state != OX_FRAME_OK) return state;
  // Waits up to timeoutMs; a null sample means none arrived in time.
  const ox::gst::SamplePtr sample =
      pipeline.Frames().TakeNext(std::chrono::milliseconds(timeoutMs));
  if (!sample) return OX_FRAME_TIMEOUT;

  GstBuffer* frame = nullptr;
  const int usable = ox::stream::FrameSlot::UsableBuffer(OX_CALL_SITE, sample.get(), frame);
  if (usable != OX_FRAME_OK) return usable;
  // Only the buffer's first memory block is examined and exported.
  GstMemory* memory = gst_buffer_n_memory(frame) > 0 ? gst_buffer_peek_memory(frame, 0) : nullptr;
  if (!memory || !gst_is_dmabuf_memory(memory)) {
    OX_WARN("Buffer is not dmabuf - consider using GetImage() instead");
    return OX_FRAME_ERROR;
  }
  const int exported = gst_dmabuf_memory_get_fd(memory);
  if (exported < 0) {
    OX_ERROR("Invalid DMA buffer fd");
    return OX_FRAME_ERROR;
  }
  // The caller gets a duplicate, so closing it neither closes GStreamer's descriptor nor depends
  // on that descriptor staying open.
  ox::platform::SystemFd duplicate = ox::platform::SystemFd::Duplicate(exported);
  if (!duplicate.isValid()) {
    *fd = -1;
    OX_ERROR("Failed to duplicate DMA buffer fd");
    return OX_FRAME_ERROR;
  }
  // Releasing and recording happen under one lock, so a concurrent ReleaseImageFd cannot find the
  // number missing from the set.
  std::lock_guard lock(handedOutMutex);
  *fd = duplicate.release();
  handedOut.insert(*fd);
  return OX_FRAME_OK;
}

int MIPICameraStreamer::ReleaseImageFd(int fd) {
  std::lock_guard lock(handedOutMutex);
  // Zero, negative and unrecorded numbers are refused. The number is erased before closing, so
  // giving it back a second time fails here.
  if (fd <= 0 || handedOut.erase(fd) == 0) {
    OX_ERROR("Invalid dmaBufferFd ");
    return -1;
  }
  // The number is already out of the set, so a failed close cannot be retried through this call.
  if (ox::platform::SystemFd(fd).close() != 0) {
    OX_ERROR("Can't close dmaBufferFd ");
    return -1;
  }
  return 0;
}
