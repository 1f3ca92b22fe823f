// The node's buffers handed downstream as DMA-buf memory, the way v4l2src's
// buffer pool does on a node that exports its buffers: each buffer of the
// node's queue exported once (VIDIOC_EXPBUF), a frame taken from the queue
// (VIDIOC_DQBUF) wrapped as GStreamer DMA-buf memory over its own
// descriptor, and the buffer queued back (VIDIOC_QBUF) once the last
// reference to that frame is dropped downstream. Until then the memory is
// the frame's: a later frame never overwrites a frame someone still holds.
#pragma once

#include <gst/gst.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Platform.h"
#include "virtual/HostFd.h"

namespace ox::virt {

class ExportedBuffers : public std::enable_shared_from_this<ExportedBuffers> {
 public:
  // v4l2src's probe: VIDIOC_EXPBUF on a buffer no queue has answers
  // something other than ENOTTY on a node that can export.
  static bool NodeExports(platform::Platform& board, int fd, uint32_t type);

  ExportedBuffers(platform::Platform& board, int fd, uint32_t type);
  ~ExportedBuffers();
  ExportedBuffers(const ExportedBuffers&) = delete;
  ExportedBuffers& operator=(const ExportedBuffers&) = delete;

  // Asks the node for `count` buffers, exports and queues each: 0, or the
  // errno of the request that failed, named in `failed`.
  int Start(uint32_t count, const char*& failed);
  // The next frame: a node buffer as `size` bytes of DMA-buf memory.
  // Waits while every buffer is downstream; null when interrupted or when
  // the node fails (`error` then holds its errno, 0 when interrupted).
  GstBuffer* Take(size_t size, int& error);
  // Ends (true) or allows again (false) waits in Take, as the source's
  // unlock and unlock_stop do.
  void Interrupt(bool interrupted);
  // No more lending: buffers that come back later stay with the client.
  void Stop();

 private:
  struct Lend;
  static void Returned(gpointer lend, GstMiniObject* frame);
  void GiveBack(uint32_t index);
  int Request(unsigned long request, void* argument);

  platform::Platform& board;
  const int fd;
  const uint32_t type;
  GstAllocator* allocator;
  std::mutex mutex;
  std::condition_variable returned;
  std::vector<HostFd> exported;  // by buffer index
  bool interrupted = false;
  bool stopped = false;
};

}  // namespace ox::virt
