/*
 * Tracks which open file owns one capture node's stream; only one file at a time may configure it,
 * request buffers and stream. A file's first Configure or RequestBuffers claims the node, taking
 * an exclusive non-blocking FileLock on lockPath when one is set, so another holder of that lock
 * gets EBUSY. A file gives the node up by freeing its buffers with a count of 0 or by closing.
 * Every public method takes the mutex, and Claim and Release run only under it.
 */
#include "virtual/CaptureStream.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace ox::virt {
namespace {

constexpr uint32_t kMostBuffers = 32;  // VIDEO_MAX_FRAME of videobuf2
constexpr uint32_t kMemoryTypes =
    V4L2_BUF_CAP_SUPPORTS_MMAP | V4L2_BUF_CAP_SUPPORTS_USERPTR | V4L2_BUF_CAP_SUPPORTS_DMABUF;

bool KnownMemory(uint32_t memory) {
  return memory == V4L2_MEMORY_MMAP || memory == V4L2_MEMORY_USERPTR ||
         memory == V4L2_MEMORY_DMABUF;
}

}  // namespace

CaptureStream::CaptureStream(std::string path, uint32_t bufferType)
    : lockPath(std::move(path)), type(bufferType) {}

// A repeat claim by the current holder succeeds at once. A lock failure other than EWOULDBLOCK
// gives -EIO and leaves the node unclaimed.
int CaptureStream::Claim(const void* file) {
  if (holder == file) return 0;
  if (holder) return -EBUSY;
  if (!lockPath.empty()) {
    std::error_code ignored;
    // Errors here are ignored; if the directory is missing, the lock below fails and reports that.
    std::filesystem::create_directories(std::filesystem::path(lockPath).parent_path(), ignored);
    auto held = std::make_unique<FileLock>(lockPath, LOCK_EX | LOCK_NB);
    if (held->Error() == EWOULDBLOCK) return -EBUSY;
    if (!held->Held()) {
      std::fprintf(stderr,
                   "OrvaneSDK virtual board: cannot lock %s: %s; the node cannot tell whether "
                   "another process streams it\n",
                   lockPath.c_str(), std::strerror(held->Error()));
      return -EIO;
    }
    lock = std::move(held);
  }
  holder = file;
  return 0;
}

void CaptureStream::Release() {
  holder = nullptr;
  lock.reset();
  buffers = 0;
  streaming = false;
}

int CaptureStream::Configure(const void* file, Needs needs, const std::function<int()>& change) {
  std::lock_guard guard(mutex);
  if (const int error = Claim(file)) return error;
  if ((needs == Needs::NoBuffers && buffers > 0) || (needs == Needs::NotStreaming && streaming))
    return -EBUSY;
  return change();
}

int CaptureStream::RequestBuffers(const void* file, v4l2_requestbuffers& request) {
  if (request.type != type) return -EINVAL;
  std::lock_guard guard(mutex);
  if (const int error = Claim(file)) return error;
  if (!KnownMemory(request.memory)) return -EINVAL;
  if (streaming) return -EBUSY;
  request.capabilities = kMemoryTypes;
  request.flags = 0;  // no cache hints
  std::memset(request.reserved, 0, sizeof request.reserved);
  // The count is capped at 32 and written back: asking for 40 grants 32. A count of 0 frees the
  // buffers and releases the node.
  buffers = std::min(request.count, kMostBuffers);
  request.count = buffers;
  // Freeing the buffers gives the stream up.
  if (buffers == 0) Release();
  return 0;
}

int CaptureStream::StreamOn(const void* file, uint32_t requested) {
  std::lock_guard guard(mutex);
  // StreamOn and StreamOff do not claim, so only the file that already holds the stream may start
  // or stop it.
  if (holder != file) return -EBUSY;
  if (requested != type || buffers == 0) return -EINVAL;
  streaming = true;
  return 0;
}

int CaptureStream::StreamOff(const void* file, uint32_t requested) {
  std::lock_guard guard(mutex);
  if (holder != file) return -EBUSY;
  if (requested != type) return -EINVAL;
  streaming = false;
  return 0;
}

void CaptureStream::Close(const void* file) {
  std::lock_guard guard(mutex);
  if (holder == file) Release();
}

bool CaptureStream::HeldBy(const void* file) {
  std::lock_guard guard(mutex);
  return holder == file;
}

bool CaptureStream::HeldByAnother(const void* file) {
  std::lock_guard guard(mutex);
  return holder && holder != file;
}

bool CaptureStream::Streaming() {
  std::lock_guard guard(mutex);
  return streaming;
}

}  // namespace ox::virt
