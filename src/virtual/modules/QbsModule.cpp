#include "virtual/modules/QbsModule.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>

#include "virtual/UvcVideoNode.h"
#include "virtual/VirtualPlatform.h"

namespace ox::virt {
namespace {

// The module's code for the bridge's stream format.
uint8_t PixelCode(uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YUYV: return 0x50;
    case V4L2_PIX_FMT_MJPEG: return 0x01;
    default: return 0x00;
  }
}

}  // namespace

QbsModule::QbsModule(const ModuleSettings& settings, ModuleClock clock,
                     std::shared_ptr<DeviceStateStore> store, std::shared_ptr<UvcFormats> formats)
    : settings(settings),
      formats(std::move(formats)),
      bus(std::make_shared<I2cBus>()),
      imu(settings.kind == ModuleKind::QBM ? std::make_shared<Imu>(clock) : nullptr),
      controller(std::make_shared<ModuleMcu>(settings, clock, imu)),
      bridge(settings.bridgeFirmware, bus, *this),
      kept(settings, controller, std::move(store)) {
  bus->Attach(ModuleMcu::kAddress, controller);
  if (const uint8_t loader = controller->LoaderAddress()) {
    bus->Attach(loader, std::make_shared<ModuleLoaderPort>(controller));
  }
  if (imu) bus->Attach(Imu::kAddress, imu);
  const ModuleFaults& faults = settings.faults;
  if (faults.failingSetCur) bridge.SetCurFaults().Arm(faults.failingSetCur, faults.setCurError);
  if (faults.failingGetCur) bridge.GetCurFaults().Arm(faults.failingGetCur, faults.getCurError);
  if (faults.shortReplies) bridge.ShortenReplies(faults.shortReplies, faults.shortLength);
  if (faults.nakTransfers) bus->Faults().Arm(faults.nakTransfers, ENXIO);
  controller->SetIspTransferStuck(faults.ispTransferStuck);
  FollowStreamFormat();
  kept.MarkPowerUp();
}

void QbsModule::FollowStreamFormat() {
  if (!formats) return;
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (formats->Get(format) != 0) return;
  const uint32_t current[3] = {format.fmt.pix.width, format.fmt.pix.height,
                               format.fmt.pix.pixelformat};
  if (std::equal(current, current + 3, lastFormat)) return;
  std::copy(current, current + 3, lastFormat);
  controller->SetStreamFormat(static_cast<uint16_t>(format.fmt.pix.width),
                              static_cast<uint16_t>(format.fmt.pix.height),
                              PixelCode(format.fmt.pix.pixelformat));
}

int QbsModule::Query(uvc_xu_control_query& query) {
  FollowStreamFormat();
  return kept.Run([&] { return bridge.Query(query); });
}

std::shared_ptr<QbsModule> FindQbsModule(VirtualPlatform& board, const std::string& path) {
  auto node = std::dynamic_pointer_cast<UvcCaptureNode>(board.DeviceAt(path));
  return node ? std::dynamic_pointer_cast<QbsModule>(node->Extension()) : nullptr;
}

}  // namespace ox::virt
