// The buffers of a capture node's queue as videobuf2 keeps them for MMAP
// memory: each a plane of the frame size in memory of its own (a memfd of
// this machine, so that an exported buffer is a real descriptor a client
// can map), queued by the client, handed back filled in queue order while
// the stream runs, and given back to the client when it stops.
//
// The node has no image source of its own: a buffer comes back as soon as
// it is queued, with the frame's size as its payload, a sequence number
// and a monotonic time stamp; what fills it is whoever maps it (the board's
// capture source paints the test picture through the mapping).
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "virtual/HostFd.h"

namespace ox::virt {

class CaptureBuffers {
 public:
  explicit CaptureBuffers(uint32_t type) : type(type) {}

  // Replaces the buffers with `count` of `length` bytes (none for 0): 0, or
  // -ENOMEM when memory cannot be had.
  int Allocate(uint32_t count, uint32_t length);
  size_t Count();
  // Each answers 0 or a negative errno as videobuf2 does: EINVAL for a
  // buffer type, memory, index or plane that is not the queue's, a buffer
  // queued twice, or a dequeue while the stream is off; EAGAIN when no
  // buffer is queued.
  int Query(v4l2_buffer& buffer);
  int Queue(v4l2_buffer& buffer);
  int Dequeue(v4l2_buffer& buffer, bool streaming);
  // A new descriptor of the buffer's plane (the client closes it).
  int Export(v4l2_exportbuffer& request);
  // The stream stopped: every queued buffer goes back to the client.
  void Stop();

 private:
  struct Buffer {
    HostFd memory;
    uint32_t length = 0;
    bool queued = false;
  };
  bool Multiplanar() const { return type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE; }
  // The index's buffer after the checks every request makes; null when one fails.
  Buffer* Checked(const v4l2_buffer& buffer);
  void Describe(uint32_t index, v4l2_buffer& buffer, uint32_t bytesUsed);

  const uint32_t type;
  std::mutex mutex;
  std::vector<Buffer> buffers;
  std::deque<uint32_t> queue;
  uint32_t sequence = 0;
};

}  // namespace ox::virt
