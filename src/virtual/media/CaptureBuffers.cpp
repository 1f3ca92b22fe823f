/*
 * Holds a capture queue's MMAP buffers, each backed by a memfd, under one mutex. Allocate swaps in
 * a new set. Query and Queue check the request with Checked and fill it with Describe. Queue
 * appends indexes to a FIFO. Dequeue pops from it and stamps the buffer. A buffer's `queued` flag
 * is true exactly while its index is in `queue`, and Stop clears both together.
 */
#include "virtual/media/CaptureBuffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace ox::virt {
namespace {

// videobuf2 hands each buffer's memory out at its own page-aligned offset.
constexpr uint32_t kPageShift = 12;

}  // namespace

// Buffers are made before the lock is taken, and only a complete set replaces the old one. On
// -ENOMEM the current buffers, queue and sequence stay as they were. A count of 0 installs an
// empty set.
int CaptureBuffers::Allocate(uint32_t count, uint32_t length) {
  std::vector<Buffer> made;
  for (uint32_t i = 0; i < count; ++i) {
    Buffer buffer;
    buffer.memory = HostFd(memfd_create("capture-buffer", MFD_CLOEXEC));
    if (!buffer.memory.isValid() || ftruncate(buffer.memory.get(), length) != 0) return -ENOMEM;
    buffer.length = length;
    made.push_back(std::move(buffer));
  }
  std::lock_guard lock(mutex);
  buffers = std::move(made);
  queue.clear();
  sequence = 0;
  return 0;
}

size_t CaptureBuffers::Count() {
  std::lock_guard lock(mutex);
  return buffers.size();
}

// Callers hold the mutex. A multiplanar request needs a plane array of at least one entry, since
// Describe writes plane 0 into it.
CaptureBuffers::Buffer* CaptureBuffers::Checked(const v4l2_buffer& buffer) {
  if (buffer.type != type || buffer.index >= buffers.size()) return nullptr;
  if (Multiplanar() && (buffer.length < 1 || !buffer.m.planes)) return nullptr;
  return &buffers[buffer.index];
}

void CaptureBuffers::Describe(uint32_t index, v4l2_buffer& buffer, uint32_t bytesUsed) {
  const Buffer& held = buffers[index];
  buffer.index = index;
  buffer.memory = V4L2_MEMORY_MMAP;
  buffer.field = V4L2_FIELD_NONE;
  buffer.flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | (held.queued ? V4L2_BUF_FLAG_QUEUED : 0);
  // Each buffer's mmap offset is its index in pages. For example, index 3 gives 3 << 12 = 12288,
  // which is how a later mmap tells the buffers apart.
  const uint32_t offset = index << kPageShift;
  if (Multiplanar()) {
    v4l2_plane& plane = buffer.m.planes[0];
    std::memset(&plane, 0, sizeof plane);
    plane.length = held.length;
    plane.bytesused = bytesUsed;
    plane.m.mem_offset = offset;
    buffer.length = 1;
  } else {
    buffer.length = held.length;
    buffer.bytesused = bytesUsed;
    buffer.m.offset = offset;
  }
}

int CaptureBuffers::Query(v4l2_buffer& buffer) {
  std::lock_guard lock(mutex);
  if (!Checked(buffer)) return -EINVAL;
  Describe(buffer.index, buffer, 0);
  return 0;
}

int CaptureBuffers::Queue(v4l2_buffer& buffer) {
  std::lock_guard lock(mutex);
  Buffer* held = Checked(buffer);
  if (!held || buffer.memory != V4L2_MEMORY_MMAP || held->queued) return -EINVAL;
  held->queued = true;
  queue.push_back(buffer.index);
  Describe(buffer.index, buffer, 0);
  return 0;
}

// Dequeue checks the request first, then the stream, then the queue. So a stopped stream gives
// EINVAL even with buffers queued, and only a running stream with an empty queue gives EAGAIN.
int CaptureBuffers::Dequeue(v4l2_buffer& buffer, bool streaming) {
  std::lock_guard lock(mutex);
  if (buffer.type != type || buffer.memory != V4L2_MEMORY_MMAP) return -EINVAL;
  if (Multiplanar() && (buffer.length < 1 || !buffer.m.planes)) return -EINVAL;
  if (!streaming) return -EINVAL;
  if (queue.empty()) return -EAGAIN;
  const uint32_t index = queue.front();
  queue.pop_front();
  buffers[index].queued = false;
  Describe(index, buffer, buffers[index].length);
  buffer.flags |= V4L2_BUF_FLAG_DONE;
  // Sequence numbers count dequeues from 0 since the last Allocate; Stop does not reset them.
  buffer.sequence = sequence++;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  buffer.timestamp.tv_sec = now.tv_sec;
  // The nanoseconds become microseconds; 1500000 ns gives 1500 us.
  buffer.timestamp.tv_usec = now.tv_nsec / 1000;
  return 0;
}

int CaptureBuffers::Export(v4l2_exportbuffer& request) {
  std::lock_guard lock(mutex);
  if (request.type != type || request.index >= buffers.size() || request.plane != 0) return -EINVAL;
  // Only O_CLOEXEC and the access-mode bits are accepted; any other flag is refused.
  if (request.flags & ~(O_CLOEXEC | O_ACCMODE)) return -EINVAL;
  // Duplicating from 0 gives the lowest free descriptor, with close-on-exec set when the client
  // asked for it.
  const int fd = fcntl(buffers[request.index].memory.get(),
                       (request.flags & O_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
  if (fd < 0) return -errno;
  request.fd = fd;
  std::memset(request.reserved, 0, sizeof request.reserved);
  return 0;
}

void CaptureBuffers::Stop() {
  std::lock_guard lock(mutex);
  for (Buffer& buffer : buffers) buffer.queued = false;
  queue.clear();
}

}  // namespace ox::virt
