// A /dev/v4l-subdevN node as the V4L2 sub-device core answers it: pad
// formats per pad and stream, in the ACTIVE state of the device and the TRY
// state of each open file; enumeration of bus codes, frame sizes and frame
// intervals; routing for sub-devices that route streams (ENOTTY for the
// others); client capabilities.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/SubdevApi.h"
#include "virtual/CharDevice.h"
#include "virtual/DeviceStateStore.h"
#include "virtual/media/MediaGraphDescription.h"
#include "virtual/media/SubdevState.h"
#include "virtual/media/ZepsDriverControls.h"

namespace ox::virt {

// What one open file adds: its TRY state and the capabilities it declared.
struct SubdevClient {
  SubdevState trial;
  uint64_t capabilities = 0;
};

class SubdevNode : public CharDevice {
 public:
  // `entity` gives the pads, what they offer and their formats after
  // power-up; `kernelVersion` is reported by VIDIOC_SUBDEV_QUERYCAP. The
  // ACTIVE state lives in `store`, so that what one process sets, the
  // next finds.
  SubdevNode(EntityDescription entity, uint32_t kernelVersion,
             std::shared_ptr<DeviceStateStore> store);
  // A sensor whose driver registers controls answers VIDIOC_QUERYCTRL,
  // VIDIOC_G_CTRL and VIDIOC_S_CTRL through them; without, ENOTTY.
  void SetDriverControls(std::shared_ptr<ZepsDriverControls> controls);

  int Open(int flags, std::unique_ptr<DeviceFile>& file) override;
  // A request on a file opened for it alone.
  int Ioctl(unsigned long request, void* argument) override;
  int Request(SubdevClient& client, unsigned long request, void* argument);

  // The ACTIVE state, for tests; an empty format for an end that has none.
  v4l2_mbus_framefmt ActiveFormat(uint32_t pad, uint32_t stream);
  std::vector<v4l2_subdev_route> ActiveRoutes();
  // The client capabilities of the file that last changed the ACTIVE state.
  uint64_t LastClientCapabilities();
  // The state after power-up (a new file's TRY state).
  SubdevState InitialState() const;

 private:
  bool RoutesStreams() const { return entity.routes.has_value(); }
  SubdevState* StateFor(SubdevClient& client, uint32_t which);
  // The state a pad request addresses, after the core's checks of `which`,
  // the pad and the stream (taken as 0 for a client without streams); null
  // when one fails.
  SubdevState* Target(SubdevClient& client, uint32_t which, uint32_t pad, uint32_t& stream);
  // The format of (pad, stream) in `state`, null when the sub-device has no
  // such end (a pad out of range, a stream no active route uses).
  v4l2_mbus_framefmt* FormatAt(SubdevState& state, uint32_t pad, uint32_t stream);
  const MbusCodeOffer* Offer(uint32_t pad, uint32_t code) const;
  v4l2_mbus_framefmt Adjusted(uint32_t pad, const v4l2_mbus_framefmt& requested) const;
  // A sink format set on a sub-device whose source pads follow its sink.
  void Propagate(SubdevState& state, const v4l2_mbus_framefmt& sink);
  // Answers a request with `active` as loaded.
  int Answer(SubdevClient& client, unsigned long request, void* argument);
  // The kept ACTIVE state (the power-up state when none is kept).
  SubdevState LoadActive(const std::string& payload);

  int GetFormat(SubdevClient& client, uapi::SubdevFormat& format);
  int SetFormat(SubdevClient& client, uapi::SubdevFormat& format);
  int EnumCode(SubdevClient& client, uapi::SubdevMbusCodeEnum& code);
  int EnumSize(SubdevClient& client, uapi::SubdevFrameSizeEnum& size);
  int EnumInterval(SubdevClient& client, uapi::SubdevFrameIntervalEnum& interval);
  int Selection(SubdevClient& client, uapi::SubdevSelection& selection, bool set);
  int GetRouting(SubdevClient& client, v4l2_subdev_routing& routing);
  int SetRouting(SubdevClient& client, v4l2_subdev_routing& routing);

  EntityDescription entity;
  uint32_t kernelVersion = 0;
  std::shared_ptr<DeviceStateStore> store;
  std::mutex mutex;
  SubdevState active;
  std::shared_ptr<ZepsDriverControls> driverControls;
};

}  // namespace ox::virt
