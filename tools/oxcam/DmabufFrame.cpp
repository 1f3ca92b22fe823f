/*
 * Copies one frame out of the DMA-buf descriptor the SDK hands out. ReadMapping maps the
 * descriptor's whole buffer read-only for as long as it lives; PullDmabufFrame copies at most
 * frameSize bytes from it, drops the mapping at the end of an inner scope and only then gives the
 * descriptor back, also when the mapping failed.
 */
#include "DmabufFrame.h"

#include <orvanesdk/OxApi.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace oxcam {
namespace {

// The descriptor's buffer mapped for reading while the object lives.
class ReadMapping {
 public:
  explicit ReadMapping(int fd) {
    // A DMA-buf tells its size through the end of its file.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // A failed seek (-1) or an empty buffer leaves data null, which the caller reports as
    // OX_FRAME_ERROR.
    if (end <= 0) return;
    void* mapped = ::mmap(nullptr, static_cast<size_t>(end), PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return;
    data = static_cast<const uint8_t*>(mapped);
    size = static_cast<size_t>(end);
  }
  ~ReadMapping() {
    if (data) ::munmap(const_cast<uint8_t*>(data), size);
  }
  ReadMapping(const ReadMapping&) = delete;
  ReadMapping& operator=(const ReadMapping&) = delete;

  const uint8_t* data = nullptr;
  size_t size = 0;
};

}  // namespace

int PullDmabufFrame(const std::shared_ptr<OxCamera>& camera, size_t frameSize,
                    std::vector<uint8_t>& frame) {
  constexpr uint16_t kTimeoutMs = 3000;
  int fd = -1;
  const int result = OxGetImageFd(camera, &fd, kTimeoutMs);
  if (result != OX_FRAME_OK) return result;
  int pulled = OX_FRAME_ERROR;
  {
    const ReadMapping mapping(fd);
    if (mapping.data) {
      frame.assign(mapping.data, mapping.data + std::min(frameSize, mapping.size));
      pulled = OX_FRAME_OK;
    } else {
      std::fprintf(stderr, "oxcam: cannot map the frame's DMA-buf: %s\n", std::strerror(errno));
    }
  }
  // A failed release turns even a good copy into OX_FRAME_ERROR.
  if (OxReleaseImageFd(camera, fd) != 0) return OX_FRAME_ERROR;
  return pulled;
}

}  // namespace oxcam
