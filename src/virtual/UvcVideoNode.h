// The /dev/videoN nodes of a UVC camera as uvcvideo creates them: one
// capture node per streaming interface, each followed by a metadata node
// that carries the payload headers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "virtual/CaptureStream.h"
#include "virtual/CharDevice.h"
#include "virtual/ExtensionUnit.h"
#include "virtual/UvcControls.h"
#include "virtual/UvcFormats.h"

struct v4l2_capability;

namespace ox::virt {

// What every node of one UVC function reports in VIDIOC_QUERYCAP.
struct UvcIdentity {
  std::string card;      // the USB product string
  std::string busInfo;   // "usb-<host controller>-<port chain>"
  uint32_t version = 0;  // the kernel's version code
};

class UvcCaptureNode : public CharDevice {
 public:
  // `streamLock`: the lock file that claims the stream across processes,
  // "" without a state folder (see CaptureStream).
  UvcCaptureNode(UvcIdentity identity, std::shared_ptr<UvcFormats> formats,
                 std::shared_ptr<UvcControls> controls, std::string streamLock = "");

  // Plugs in the camera's extension units (a maker's bridge).
  void SetExtensionUnit(std::shared_ptr<ExtensionUnit> unit);
  std::shared_ptr<ExtensionUnit> Extension() const { return extensionUnit; }

  // Every open file is a client of its own: what one configures and
  // streams, another cannot (EBUSY), until it lets go or is closed.
  int Open(int flags, std::unique_ptr<DeviceFile>& file) override;
  // A request on a file opened for it alone.
  int Ioctl(unsigned long request, void* argument) override;
  // A request on the open file `file`.
  int Request(const void* file, unsigned long request, void* argument);
  void Closed(const void* file) { stream.Close(file); }

  const UvcFormats& Formats() const { return *formats; }

 private:
  int FormatRequest(const void* file, unsigned long request, v4l2_format& format);

  UvcIdentity identity;
  std::shared_ptr<UvcFormats> formats;
  std::shared_ptr<UvcControls> controls;
  std::shared_ptr<ExtensionUnit> extensionUnit;
  CaptureStream stream;
};

class UvcMetadataNode : public CharDevice {
 public:
  explicit UvcMetadataNode(UvcIdentity identity);
  int Ioctl(unsigned long request, void* argument) override;

 private:
  UvcIdentity identity;
};

// The capabilities both kinds of node report: the driver's capabilities
// word covers the whole function, `deviceCaps` the node itself.
void FillCapabilities(const UvcIdentity& identity, uint32_t deviceCaps,
                      v4l2_capability& capability);

}  // namespace ox::virt
