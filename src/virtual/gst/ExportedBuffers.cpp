/*
 * Lends a V4L2 node's MMAP buffers downstream as DMA-buf memory. Start requests, exports and
 * queues the buffers; Take dequeues a filled one and wraps a duplicate of its exported descriptor.
 * A weak reference on that GstBuffer calls Returned when downstream drops it, and the buffer is
 * queued again. The mutex guards the descriptors and the interrupted and stopped flags, and the
 * condition variable wakes a Take that waits for a buffer to come back.
 */
#include "virtual/gst/ExportedBuffers.h"

#include <fcntl.h>
#include <gst/allocators/gstdmabuf.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace ox::virt {

// One frame downstream: whose buffer it is.
struct ExportedBuffers::Lend {
  // Keeps the ExportedBuffers alive while the frame is downstream, even after every other owner
  // has let go.
  std::shared_ptr<ExportedBuffers> owner;
  uint32_t index = 0;
};

namespace {

// A buffer request of the node's type, its one plane described for a
// multi-planar node.
struct NodeBuffer {
  explicit NodeBuffer(uint32_t type) {
    buffer.type = type;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE) {
      // Multi-planar ioctls read the plane through m.planes with length 1; the pointer aims at
      // this object's own member, which is why copying is deleted.
      buffer.m.planes = &plane;
      buffer.length = 1;
    }
  }
  NodeBuffer(const NodeBuffer&) = delete;
  NodeBuffer& operator=(const NodeBuffer&) = delete;
  v4l2_buffer buffer{};
  v4l2_plane plane{};
};

}  // namespace

bool ExportedBuffers::NodeExports(platform::Platform& board, int fd, uint32_t type) {
  v4l2_exportbuffer probe{};
  probe.type = type;
  // No buffer has index UINT_MAX, so the call fails; only ENOTTY means the ioctl itself is
  // missing.
  probe.index = UINT_MAX;
  probe.flags = O_CLOEXEC;
  return board.Ioctl(fd, VIDIOC_EXPBUF, &probe) == 0 || errno != ENOTTY;
}

ExportedBuffers::ExportedBuffers(platform::Platform& nodeBoard, int nodeFd, uint32_t bufferType)
    : board(nodeBoard), fd(nodeFd), type(bufferType), allocator(gst_dmabuf_allocator_new()) {}

ExportedBuffers::~ExportedBuffers() {
  gst_object_unref(allocator);
}

int ExportedBuffers::Request(unsigned long request, void* argument) {
  return board.Ioctl(fd, request, argument) == 0 ? 0 : errno;
}

int ExportedBuffers::Start(uint32_t count, const char*& failed) {
  v4l2_requestbuffers buffers{};
  buffers.count = count;
  buffers.type = type;
  buffers.memory = V4L2_MEMORY_MMAP;
  failed = "VIDIOC_REQBUFS";
  if (const int error = Request(VIDIOC_REQBUFS, &buffers)) return error;
  std::lock_guard lock(mutex);
  // The driver may grant a count other than the one asked for; buffers.count holds what it
  // granted, and exported fills in index order 0 to count-1.
  for (uint32_t index = 0; index < buffers.count; ++index) {
    v4l2_exportbuffer request{};
    request.type = type;
    request.index = index;
    request.flags = O_CLOEXEC | O_RDWR;
    failed = "VIDIOC_EXPBUF";
    if (const int error = Request(VIDIOC_EXPBUF, &request)) return error;
    exported.emplace_back(request.fd);
    NodeBuffer queued(type);
    queued.buffer.index = index;
    failed = "VIDIOC_QBUF";
    if (const int error = Request(VIDIOC_QBUF, &queued.buffer)) return error;
  }
  return 0;
}

GstBuffer* ExportedBuffers::Take(size_t size, int& error) {
  std::unique_lock lock(mutex);
  NodeBuffer taken(type);
  error = 0;
  for (;;) {
    if (interrupted || stopped) return nullptr;
    error = Request(VIDIOC_DQBUF, &taken.buffer);
    if (error != EAGAIN) break;
    // Every buffer is downstream: the next comes when one is given back.
    returned.wait(lock);
  }
  if (error != 0) return nullptr;
  const uint32_t index = taken.buffer.index;
  // A duplicate, because the DMA-buf memory closes its descriptor when freed while exported keeps
  // the original for later lends.
  const int copy = fcntl(exported[index].get(), F_DUPFD_CLOEXEC, 0);
  GstMemory* memory = copy < 0 ? nullptr : gst_dmabuf_allocator_alloc(allocator, copy, size);
  if (!memory) {
    if (copy >= 0) close(copy);
    error = copy < 0 ? errno : ENOMEM;
    // On failure the dequeued buffer goes straight back into the queue so the node does not lose
    // it.
    Request(VIDIOC_QBUF, &taken.buffer);
    return nullptr;
  }
  GstBuffer* frame = gst_buffer_new();
  gst_buffer_append_memory(frame, memory);
  gst_mini_object_weak_ref(GST_MINI_OBJECT(frame), Returned, new Lend{shared_from_this(), index});
  return frame;
}

void ExportedBuffers::Returned(gpointer data, GstMiniObject*) {
  auto* lend = static_cast<Lend*>(data);
  lend->owner->GiveBack(lend->index);
  delete lend;
}

void ExportedBuffers::GiveBack(uint32_t index) {
  {
    std::lock_guard lock(mutex);
    if (!stopped) {
      NodeBuffer queued(type);
      queued.buffer.index = index;
      Request(VIDIOC_QBUF, &queued.buffer);
    }
  }
  returned.notify_all();
}

void ExportedBuffers::Interrupt(bool interrupt) {
  {
    std::lock_guard lock(mutex);
    interrupted = interrupt;
  }
  returned.notify_all();
}

void ExportedBuffers::Stop() {
  {
    std::lock_guard lock(mutex);
    stopped = true;
    exported.clear();
  }
  returned.notify_all();
}

}  // namespace ox::virt
