// The streaming interface behind a UVC capture node, as uvcvideo guards it:
// one open file at a time holds the right to configure and stream it (the
// driver's "privileges"). The first file that sets the format, the frame
// period or the input, or asks for buffers, takes it; it keeps it until it
// frees its buffers (VIDIOC_REQBUFS with a count of 0) or is closed. Every
// other file gets EBUSY for those requests and for starting or stopping the
// stream; anyone may read the node's settings.
//
// With a state folder the holder also holds an flock on the stream's lock
// file there, so that a file of another process that simulates the same
// camera is refused in the same way.
//
// The buffers are counted, not made: frames come from oxvirtualsrc.
#pragma once

#include <linux/videodev2.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "virtual/FileLock.h"

namespace ox::virt {

class CaptureStream {
 public:
  // `lockPath` is "" without a state folder; `type` is the node's buffer
  // type.
  explicit CaptureStream(std::string lockPath, uint32_t type = V4L2_BUF_TYPE_VIDEO_CAPTURE);

  // What a configuration needs besides the right to configure.
  enum class Needs { Nothing, NoBuffers, NotStreaming };

  // Runs `change` for `file` (an open file of the node) once it holds the
  // right and the stream is as `needs` says: its result, or -EBUSY, or -EIO
  // when the lock file of the state folder cannot be used.
  int Configure(const void* file, Needs needs, const std::function<int()>& change);
  int RequestBuffers(const void* file, v4l2_requestbuffers& request);
  int StreamOn(const void* file, uint32_t type);
  int StreamOff(const void* file, uint32_t type);
  // The file is closed: what it held is let go, its stream stopped.
  void Close(const void* file);
  // `file` holds the stream; another file than `file` holds it.
  bool HeldBy(const void* file);
  bool HeldByAnother(const void* file);
  bool Streaming();

 private:
  int Claim(const void* file);
  void Release();

  std::string lockPath;
  uint32_t type;
  std::mutex mutex;
  const void* holder = nullptr;
  std::unique_ptr<FileLock> lock;  // while held, with a state folder
  uint32_t buffers = 0;
  bool streaming = false;
};

}  // namespace ox::virt
