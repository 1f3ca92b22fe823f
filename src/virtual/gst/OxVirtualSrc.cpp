#include "virtual/gst/OxVirtualSrc.h"

#include <fcntl.h>
#include <gst/base/gstpushsrc.h>
#include <gst/video/video.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "virtual/gst/ExportedBuffers.h"
#include "virtual/gst/FrameFaults.h"
#include "virtual/gst/JpegEncoder.h"
#include "virtual/gst/SourceModes.h"
#include "virtual/gst/TestPicture.h"

namespace ox::virt {
namespace {

constexpr const char* kDefaultDevice = "/dev/video0";

struct Settings {
  platform::Platform* board = nullptr;  // where the node is, once given
  std::string device = kDefaultDevice;
  bool live = true;
  guint corruptEvery = 0;
};

// A node open on its board, closed there when it goes.
class BoardNode {
 public:
  BoardNode() = default;
  BoardNode(platform::Platform& board, int fd) : board(&board), fd(fd) {}
  BoardNode(BoardNode&& other) noexcept : board(other.board), fd(std::exchange(other.fd, -1)) {}
  BoardNode& operator=(BoardNode&& other) noexcept {
    if (this != &other) {
      Close();
      board = other.board;
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }
  BoardNode(const BoardNode&) = delete;
  BoardNode& operator=(const BoardNode&) = delete;
  ~BoardNode() { Close(); }

  bool IsOpen() const { return fd >= 0; }
  int Fd() const { return fd; }
  platform::Platform& Board() const { return *board; }

 private:
  void Close() {
    if (fd >= 0) board->Close(fd);
    fd = -1;
  }

  platform::Platform* board = nullptr;
  int fd = -1;
};

// The node while the element is at least READY, and the mode it streams
// once caps are set.
struct Stream {
  BoardNode node;
  uint32_t bufferType = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  std::vector<SourceMode> modes;
  GstVideoInfo raw{};  // the painted frames (I420 under an MJPG mode)
  std::unique_ptr<TestPicture> picture;
  std::unique_ptr<JpegEncoder> encoder;  // MJPG modes only
  GstClockTime frameDuration = GST_CLOCK_TIME_NONE;
  uint64_t nextFrame = 0;
  bool nodeStreaming = false;  // buffers requested and the stream on
  // The node's buffers, lent downstream as DMA-buf memory, on a node that
  // exports them; null otherwise (frames in system memory).
  std::shared_ptr<ExportedBuffers> exported;
};

// Everything the element keeps beyond GstPushSrc. Queries reach get_caps on
// any thread, so the node and the settings are read under the mutex.
struct Private {
  std::mutex mutex;
  Settings settings;
  Stream stream;
  GstClockID wait = nullptr;  // the wait for the next frame's time, while one runs
  bool flushing = false;
};

}  // namespace
}  // namespace ox::virt

struct OxVirtualSrc {
  GstPushSrc parent;
  ox::virt::Private priv;
};

struct OxVirtualSrcClass {
  GstPushSrcClass parent_class;
};

namespace ox::virt {
namespace {

G_DEFINE_TYPE(OxVirtualSrc, ox_virtual_src, GST_TYPE_PUSH_SRC)

enum Property { kPropertyNone, kPropertyDevice, kPropertyIsLive, kPropertyCorruptEvery };

Private& PrivateOf(gpointer object) {
  return reinterpret_cast<OxVirtualSrc*>(object)->priv;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  Private& priv = PrivateOf(object);
  std::lock_guard lock(priv.mutex);
  switch (id) {
    case kPropertyDevice: {
      const gchar* device = g_value_get_string(value);
      priv.settings.device = device ? device : kDefaultDevice;
      break;
    }
    case kPropertyIsLive:
      priv.settings.live = g_value_get_boolean(value);
      gst_base_src_set_live(GST_BASE_SRC(object), priv.settings.live);
      break;
    case kPropertyCorruptEvery: priv.settings.corruptEvery = g_value_get_uint(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  Private& priv = PrivateOf(object);
  std::lock_guard lock(priv.mutex);
  switch (id) {
    case kPropertyDevice: g_value_set_string(value, priv.settings.device.c_str()); break;
    case kPropertyIsLive: g_value_set_boolean(value, priv.settings.live); break;
    case kPropertyCorruptEvery: g_value_set_uint(value, priv.settings.corruptEvery); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

// NULL -> READY: opens the node and reads its modes, as v4l2src does.
bool OpenNode(OxVirtualSrc* self) {
  Private& priv = self->priv;
  std::lock_guard lock(priv.mutex);
  const char* device = priv.settings.device.c_str();
  if (!priv.settings.board) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND,
                      ("No virtual board to open device '%s' on.", device), (nullptr));
    return false;
  }
  platform::Platform& board = *priv.settings.board;
  BoardNode node(board, board.Open(priv.settings.device, O_RDWR));
  if (!node.IsOpen()) {
    GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ_WRITE,
                      ("Could not open device '%s' for reading and writing.", device),
                      ("%s", g_strerror(errno)));
    return false;
  }
  priv.stream.bufferType = CaptureBufferType(board, node.Fd());
  priv.stream.modes = ReadSourceModes(board, node.Fd());
  if (priv.stream.modes.empty()) {
    GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS, ("Device '%s' is not a capture device.", device),
                      (nullptr));
    return false;
  }
  priv.stream.node = std::move(node);
  return true;
}

void CloseNode(OxVirtualSrc* self) {
  Private& priv = self->priv;
  std::lock_guard lock(priv.mutex);
  priv.stream = Stream{};
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  auto* self = reinterpret_cast<OxVirtualSrc*>(element);
  if (transition == GST_STATE_CHANGE_NULL_TO_READY && !OpenNode(self)) {
    return GST_STATE_CHANGE_FAILURE;
  }
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(ox_virtual_src_parent_class)->change_state(element, transition);
  if (transition == GST_STATE_CHANGE_READY_TO_NULL) CloseNode(self);
  return result;
}

// Before the node is open every mode is possible; afterwards only the
// node's own.
GstCaps* GetCaps(GstBaseSrc* source, GstCaps* filter) {
  Private& priv = PrivateOf(source);
  GstCaps* caps = nullptr;
  {
    std::lock_guard lock(priv.mutex);
    if (!priv.stream.node.IsOpen()) {
      caps = gst_pad_get_pad_template_caps(GST_BASE_SRC_PAD(source));
    } else {
      caps = gst_caps_new_empty();
      for (const SourceMode& mode : priv.stream.modes) {
        if (GstCaps* modeCaps = CapsOfMode(mode)) caps = gst_caps_merge(caps, modeCaps);
      }
    }
  }
  if (filter) {
    GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(caps);
    caps = both;
  }
  return caps;
}

const SourceMode* FindMode(const Stream& stream, GstCaps* caps) {
  for (const SourceMode& mode : stream.modes) {
    g_autoptr(GstCaps) modeCaps = CapsOfMode(mode);
    if (modeCaps && gst_caps_can_intersect(modeCaps, caps)) return &mode;
  }
  return nullptr;
}

// An ioctl on the node that failed: reported as v4l2src reports it, a busy
// device (another client streams it) as such.
void ReportNodeFailure(OxVirtualSrc* self, const char* request, int error) {
  const char* device = self->priv.settings.device.c_str();
  if (error == EBUSY) {
    GST_ELEMENT_ERROR(self, RESOURCE, BUSY, ("Device '%s' is busy", device),
                      ("Call to %s failed: %s", request, g_strerror(error)));
  } else {
    GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS, ("Device '%s' refused %s", device, request),
                      ("%s", g_strerror(error)));
  }
}

// Configures the node for the mode as a V4L2 client does: format, then
// frame period. The driver may adjust what it is asked for; anything but
// the mode itself is a negotiation failure.
bool ConfigureNode(OxVirtualSrc* self, const SourceMode& mode) {
  platform::Platform& board = self->priv.stream.node.Board();
  const int fd = self->priv.stream.node.Fd();
  const uint32_t type = self->priv.stream.bufferType;
  v4l2_format format{};
  format.type = type;
  const bool multiplanar = type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  if (multiplanar) {
    format.fmt.pix_mp.width = mode.width;
    format.fmt.pix_mp.height = mode.height;
    format.fmt.pix_mp.pixelformat = mode.fourcc;
    format.fmt.pix_mp.field = V4L2_FIELD_NONE;
  } else {
    format.fmt.pix.width = mode.width;
    format.fmt.pix.height = mode.height;
    format.fmt.pix.pixelformat = mode.fourcc;
    format.fmt.pix.field = V4L2_FIELD_NONE;
  }
  if (board.Ioctl(fd, VIDIOC_S_FMT, &format) != 0) {
    ReportNodeFailure(self, "VIDIOC_S_FMT", errno);
    return false;
  }
  const bool accepted = multiplanar ? format.fmt.pix_mp.pixelformat == mode.fourcc &&
                                          format.fmt.pix_mp.width == mode.width &&
                                          format.fmt.pix_mp.height == mode.height
                                    : format.fmt.pix.pixelformat == mode.fourcc &&
                                          format.fmt.pix.width == mode.width &&
                                          format.fmt.pix.height == mode.height;
  if (!accepted) {
    GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS,
                      ("Device '%s' does not accept %ux%u.", self->priv.settings.device.c_str(),
                       mode.width, mode.height),
                      (nullptr));
    return false;
  }
  v4l2_streamparm parameters{};
  parameters.type = type;
  parameters.parm.capture.timeperframe = {mode.rateDenominator, mode.rateNumerator};
  // A driver without frame period settings (most capture nodes of media
  // graphs) leaves the rate to the sensor, as v4l2src accepts.
  if (board.Ioctl(fd, VIDIOC_S_PARM, &parameters) != 0 && errno != ENOTTY) {
    if (errno == EBUSY) {
      ReportNodeFailure(self, "VIDIOC_S_PARM", errno);
      return false;
    }
    GST_ELEMENT_ERROR(
        self, RESOURCE, SETTINGS,
        ("Device '%s' does not accept %u/%u frames per second.", self->priv.settings.device.c_str(),
         mode.rateNumerator, mode.rateDenominator),
        (nullptr));
    return false;
  }
  return true;
}

// Buffers and the stream, as v4l2src asks for them once the mode is set:
// from here until they are given back the node streams for this source
// alone.
constexpr uint32_t kNodeBuffers = 4;

bool StartNodeStream(OxVirtualSrc* self) {
  Stream& stream = self->priv.stream;
  platform::Platform& board = stream.node.Board();
  const int fd = stream.node.Fd();
  // From here on the node's queue is ours: stopping gives it back.
  stream.nodeStreaming = true;
  if (ExportedBuffers::NodeExports(board, fd, stream.bufferType)) {
    stream.exported = std::make_shared<ExportedBuffers>(board, fd, stream.bufferType);
    const char* failed = nullptr;
    if (const int error = stream.exported->Start(kNodeBuffers, failed)) {
      ReportNodeFailure(self, failed, error);
      return false;
    }
  } else {
    v4l2_requestbuffers buffers{};
    buffers.count = kNodeBuffers;
    buffers.type = stream.bufferType;
    buffers.memory = V4L2_MEMORY_MMAP;
    if (board.Ioctl(fd, VIDIOC_REQBUFS, &buffers) != 0) {
      ReportNodeFailure(self, "VIDIOC_REQBUFS", errno);
      return false;
    }
  }
  int type = static_cast<int>(stream.bufferType);
  if (board.Ioctl(fd, VIDIOC_STREAMON, &type) != 0) {
    ReportNodeFailure(self, "VIDIOC_STREAMON", errno);
    return false;
  }
  return true;
}

// Stops the stream and gives the buffers back, which lets the node go.
void StopNodeStream(Stream& stream) {
  if (!stream.nodeStreaming || !stream.node.IsOpen()) return;
  // Frames still downstream keep their memory; their buffers are not
  // queued again.
  if (stream.exported) stream.exported->Stop();
  stream.exported.reset();
  platform::Platform& board = stream.node.Board();
  int type = static_cast<int>(stream.bufferType);
  board.Ioctl(stream.node.Fd(), VIDIOC_STREAMOFF, &type);
  v4l2_requestbuffers none{};
  none.type = stream.bufferType;
  none.memory = V4L2_MEMORY_MMAP;
  board.Ioctl(stream.node.Fd(), VIDIOC_REQBUFS, &none);
  stream.nodeStreaming = false;
}

gboolean SetCaps(GstBaseSrc* source, GstCaps* caps) {
  auto* self = reinterpret_cast<OxVirtualSrc*>(source);
  Stream& stream = self->priv.stream;
  std::lock_guard lock(self->priv.mutex);
  const SourceMode* mode = FindMode(stream, caps);
  if (!mode) return FALSE;
  // New caps on a running stream: the node is set up again from the start.
  StopNodeStream(stream);
  if (!ConfigureNode(self, *mode) || !StartNodeStream(self)) return FALSE;

  const bool jpeg = mode->fourcc == V4L2_PIX_FMT_MJPEG;
  if (jpeg) {
    gst_video_info_set_format(&stream.raw, GST_VIDEO_FORMAT_I420, mode->width, mode->height);
    stream.encoder = std::make_unique<JpegEncoder>(stream.raw);
    if (!stream.encoder->Valid()) {
      GST_ELEMENT_ERROR(self, CORE, MISSING_PLUGIN, ("The JPEG encoder is not available."),
                        (nullptr));
      return FALSE;
    }
  } else {
    stream.encoder.reset();
    if (!gst_video_info_from_caps(&stream.raw, caps)) return FALSE;
  }
  stream.picture =
      std::make_unique<TestPicture>(GST_VIDEO_INFO_FORMAT(&stream.raw),
                                    static_cast<int>(mode->width), static_cast<int>(mode->height));
  if (!stream.picture->Valid()) return FALSE;
  stream.frameDuration = gst_util_uint64_scale_int(
      GST_SECOND, static_cast<int>(mode->rateDenominator), static_cast<int>(mode->rateNumerator));
  return TRUE;
}

gboolean Start(GstBaseSrc* source) {
  Private& priv = PrivateOf(source);
  std::lock_guard lock(priv.mutex);
  priv.stream.nextFrame = 0;
  return TRUE;
}

gboolean Stop(GstBaseSrc* source) {
  Private& priv = PrivateOf(source);
  std::lock_guard lock(priv.mutex);
  StopNodeStream(priv.stream);
  priv.stream.picture.reset();
  priv.stream.encoder.reset();
  priv.stream.frameDuration = GST_CLOCK_TIME_NONE;
  return TRUE;
}

// A live camera's sensor runs on whether or not frames are taken: when the
// pipeline falls behind, the frames it missed are gone and the counter
// jumps. The wait for a frame's time comes before the frame is made, so
// that, as with a real camera, the work of a frame is done before it is
// delivered and the consumer has the machine to itself after delivery.
GstFlowReturn WaitForFrameTime(OxVirtualSrc* self, GstClockTime duration, uint64_t& number) {
  GstElement* element = GST_ELEMENT(self);
  Private& priv = self->priv;
  g_autoptr(GstClock) clock = gst_element_get_clock(element);
  if (!clock) return GST_FLOW_OK;
  const GstClockTime base = gst_element_get_base_time(element);
  const GstClockTime now = gst_clock_get_time(clock);
  if (now > base) number = std::max<uint64_t>(number, (now - base) / duration);
  GstClockID wait = gst_clock_new_single_shot_id(clock, base + number * duration);
  {
    std::lock_guard lock(priv.mutex);
    if (priv.flushing) {
      gst_clock_id_unref(wait);
      return GST_FLOW_FLUSHING;
    }
    priv.wait = wait;
  }
  const GstClockReturn waited = gst_clock_id_wait(wait, nullptr);
  {
    std::lock_guard lock(priv.mutex);
    priv.wait = nullptr;
  }
  gst_clock_id_unref(wait);
  return waited == GST_CLOCK_UNSCHEDULED ? GST_FLOW_FLUSHING : GST_FLOW_OK;
}

// Ends a wait for a frame's time at once: the pipeline is flushing or
// stopping.
gboolean Unlock(GstBaseSrc* source) {
  Private& priv = PrivateOf(source);
  std::lock_guard lock(priv.mutex);
  priv.flushing = true;
  if (priv.wait) gst_clock_id_unschedule(priv.wait);
  if (priv.stream.exported) priv.stream.exported->Interrupt(true);
  return TRUE;
}

gboolean UnlockStop(GstBaseSrc* source) {
  Private& priv = PrivateOf(source);
  std::lock_guard lock(priv.mutex);
  priv.flushing = false;
  if (priv.stream.exported) priv.stream.exported->Interrupt(false);
  return TRUE;
}

// Frame `number` of the stream, painted (and encoded), stamped and flagged,
// in `frame` (the node's memory) or, when null, in new system memory.
GstBuffer* MakeFrame(OxVirtualSrc* self, uint64_t number, GstBuffer* frame) {
  Stream& stream = self->priv.stream;
  const GstClockTime timestamp = number * stream.frameDuration;
  if (!frame) frame = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&stream.raw), nullptr);
  GstVideoFrame video;
  if (!gst_video_frame_map(&video, &stream.raw, frame, GST_MAP_WRITE)) {
    gst_buffer_unref(frame);
    return nullptr;
  }
  stream.picture->Paint(video, number);
  gst_video_frame_unmap(&video);
  if (stream.encoder) {
    GST_BUFFER_PTS(frame) = timestamp;
    frame = stream.encoder->Encode(frame);
    if (!frame) {
      GST_ELEMENT_ERROR(self, STREAM, ENCODE, ("Could not encode the frame as JPEG."), (nullptr));
      return nullptr;
    }
    frame = gst_buffer_make_writable(frame);
  }
  GST_BUFFER_PTS(frame) = timestamp;
  GST_BUFFER_DTS(frame) = GST_CLOCK_TIME_NONE;
  GST_BUFFER_DURATION(frame) = stream.frameDuration;
  GST_BUFFER_OFFSET(frame) = number;
  GST_BUFFER_OFFSET_END(frame) = number + 1;
  const guint every = self->priv.settings.corruptEvery;
  if ((every > 0 && (number + 1) % every == 0) || TakeCorruptedFrame(self->priv.settings.device)) {
    GST_BUFFER_FLAG_SET(frame, GST_BUFFER_FLAG_CORRUPTED);
  }
  return frame;
}

// The node's next buffer as DMA-buf memory on a node that exports them
// (null `memory` otherwise); waits while every buffer is downstream.
GstFlowReturn TakeNodeBuffer(OxVirtualSrc* self, GstBuffer*& memory) {
  std::shared_ptr<ExportedBuffers> exported;
  size_t size = 0;
  {
    std::lock_guard lock(self->priv.mutex);
    exported = self->priv.stream.exported;
    size = GST_VIDEO_INFO_SIZE(&self->priv.stream.raw);
  }
  if (!exported) return GST_FLOW_OK;
  int error = 0;
  memory = exported->Take(size, error);
  if (memory) return GST_FLOW_OK;
  if (error == 0) return GST_FLOW_FLUSHING;
  GST_ELEMENT_ERROR(
      self, RESOURCE, READ,
      ("Failed to dequeue a buffer from device '%s'.", self->priv.settings.device.c_str()),
      ("%s", g_strerror(error)));
  return GST_FLOW_ERROR;
}

GstFlowReturn Create(GstPushSrc* source, GstBuffer** out) {
  auto* self = reinterpret_cast<OxVirtualSrc*>(source);
  Private& priv = self->priv;
  uint64_t number = 0;
  bool live = false;
  GstClockTime duration = GST_CLOCK_TIME_NONE;
  {
    std::lock_guard lock(priv.mutex);
    if (!priv.stream.picture) return GST_FLOW_NOT_NEGOTIATED;
    number = priv.stream.nextFrame;
    live = priv.settings.live;
    duration = priv.stream.frameDuration;
  }
  if (live) {
    const GstFlowReturn waited = WaitForFrameTime(self, duration, number);
    if (waited != GST_FLOW_OK) return waited;
  }
  GstBuffer* memory = nullptr;
  const GstFlowReturn taken = TakeNodeBuffer(self, memory);
  if (taken != GST_FLOW_OK) return taken;
  std::lock_guard lock(priv.mutex);
  if (!priv.stream.picture) {
    if (memory) gst_buffer_unref(memory);
    return GST_FLOW_FLUSHING;
  }
  GstBuffer* frame = MakeFrame(self, number, memory);
  if (!frame) return GST_FLOW_ERROR;
  priv.stream.nextFrame = number + 1;
  *out = frame;
  return GST_FLOW_OK;
}

// A live camera delivers a frame one frame period after it starts exposing.
gboolean Query(GstBaseSrc* source, GstQuery* query) {
  if (GST_QUERY_TYPE(query) == GST_QUERY_LATENCY && gst_base_src_is_live(source)) {
    Private& priv = PrivateOf(source);
    std::lock_guard lock(priv.mutex);
    const GstClockTime duration = priv.stream.frameDuration;
    if (GST_CLOCK_TIME_IS_VALID(duration)) {
      gst_query_set_latency(query, TRUE, duration, duration);
      return TRUE;
    }
  }
  return GST_BASE_SRC_CLASS(ox_virtual_src_parent_class)->query(source, query);
}

void Finalize(GObject* object) {
  // The C++ members live inside GObject's instance memory: constructed in
  // place by ox_virtual_src_init, destroyed in place here.
  PrivateOf(object).~Private();
  G_OBJECT_CLASS(ox_virtual_src_parent_class)->finalize(object);
}

void ox_virtual_src_class_init(OxVirtualSrcClass* klass) {
  auto* objectClass = G_OBJECT_CLASS(klass);
  objectClass->set_property = SetProperty;
  objectClass->get_property = GetProperty;
  objectClass->finalize = Finalize;
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
  g_object_class_install_property(
      objectClass, kPropertyDevice,
      g_param_spec_string("device", "Device", "Video node", kDefaultDevice, flags));
  g_object_class_install_property(
      objectClass, kPropertyIsLive,
      g_param_spec_boolean("is-live", "Is live",
                           "Deliver frames at the negotiated rate (otherwise as fast as possible)",
                           TRUE, flags));
  g_object_class_install_property(
      objectClass, kPropertyCorruptEvery,
      g_param_spec_uint("corrupt-every", "Corrupt every",
                        "Flag every Nth frame as corrupted (0: never)", 0, G_MAXUINT, 0, flags));

  auto* elementClass = GST_ELEMENT_CLASS(klass);
  elementClass->change_state = ChangeState;
  gst_element_class_set_static_metadata(elementClass, "Virtual camera source", "Source/Video",
                                        "Frames of a virtual board's video node", "OrvaneSDK");
  g_autoptr(GstCaps) templateCaps = AllModeCaps();
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, templateCaps));

  auto* baseClass = GST_BASE_SRC_CLASS(klass);
  baseClass->get_caps = GetCaps;
  baseClass->set_caps = SetCaps;
  baseClass->start = Start;
  baseClass->stop = Stop;
  baseClass->unlock = Unlock;
  baseClass->unlock_stop = UnlockStop;
  baseClass->query = Query;
  GST_PUSH_SRC_CLASS(klass)->create = Create;
}

void ox_virtual_src_init(OxVirtualSrc* self) {
  new (&self->priv) Private();
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
  gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
}

}  // namespace

bool RegisterVirtualSource() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    registered = gst_element_register(nullptr, kVirtualSourceFactory, GST_RANK_NONE,
                                      ox_virtual_src_get_type());
  });
  return registered;
}

bool SetSourceBoard(GstElement* source, platform::Platform& board) {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(source, ox_virtual_src_get_type())) return false;
  Private& priv = PrivateOf(source);
  std::lock_guard lock(priv.mutex);
  priv.settings.board = &board;
  return true;
}

}  // namespace ox::virt
