// The built-in board is a board file like any other, kept in the library.
#include <cstdio>
#include <string>

#include "virtual/Board.h"

namespace ox::virt {

const std::string& DefaultBoardText() {
  static const std::string text = R"yaml(
# An i.MX 8M Plus evaluation kit with four UVC cameras on its xHCI
# controller: a high-speed webcam on bus 1, and the maker's QBS, QBI and QBM
# cameras on the SuperSpeed bus 2. They sit on root ports 1 to 4: the
# kernel names the bus of both root hubs after the controller, so a camera
# at 1-1 and one at 2-1 would report the same bus information.
board:
  compatible:
    - fsl,imx8mp-evk
    - fsl,imx8mp
  kernel-release: 6.6.23
  media-family: none
  usb-controller: /devices/platform/soc@0/38200000.usb/xhci-hcd.1.auto

uvc-cameras:
  - card: HD Webcam
    vendor-id: 0x1e45
    product-id: 0x8022
    bcd-device: 0x0105
    manufacturer: Generic
    serial: "200901010001"
    interface: HD Webcam
    usb: {bus: 1, ports: [1], speed: high}
    formats:
      - fourcc: YUYV
        frames:
          - {size: 640x480, fps: [30, 15]}
          - {size: 1280x720, fps: [30, 15]}
          - {size: 1920x1080, fps: [5]}
      - fourcc: MJPG
        frames:
          - {size: 640x480, fps: [30, 15]}
          - {size: 1280x720, fps: [30, 15]}
          - {size: 1920x1080, fps: [30, 15]}
    controls:
      brightness: {}
      contrast: {}
      saturation: {}
      hue: {}
      white-balance-automatic: {}
      gamma: {}
      gain: {}
      power-line-frequency: {}
      white-balance-temperature: {}
      sharpness: {}
      backlight-compensation: {}
      exposure-auto: {}
      exposure-absolute: {}

  - card: QBS camera
    vendor-id: 0x2b03
    product-id: 0x0c31
    bcd-device: 0x0210
    manufacturer: Orvane
    serial: ABC123456
    interface: QBS camera
    usb: {bus: 2, ports: [2], speed: super}
    formats:
      - fourcc: UYVY
        frames:
          - {size: 640x480, fps: [30, 60]}
          - {size: 1280x720, fps: [60, 30]}
          - {size: 1920x1080, fps: [30]}
      - fourcc: MJPG
        frames:
          - {size: 640x480, fps: [60, 30]}
          - {size: 1280x720, fps: [60, 30]}
          - {size: 1920x1080, fps: [60, 30]}
          - {size: 3840x2160, fps: [30]}
    module:
      kind: QBS
      bridge-firmware: 24.07.03.01
      firmware: 24.07.01.01
      header: {product-name: QBS-AR0234}

  - card: QBI camera
    vendor-id: 0x2b03
    product-id: 0x0c21
    bcd-device: 0x0140
    manufacturer: Orvane
    serial: QBI000117
    interface: QBI camera
    usb: {bus: 2, ports: [3], speed: super}
    formats:
      - fourcc: UYVY
        frames:
          - {size: 1280x720, fps: [60, 30]}
          - {size: 1920x1080, fps: [30, 15]}
          - {size: 2560x1440, fps: [15]}
      - fourcc: MJPG
        frames:
          - {size: 1920x1080, fps: [60, 30]}
          - {size: 2560x1440, fps: [30]}
          - {size: 4208x3120, fps: [15]}

  # A QBM camera (a QBS module with an IMU) on an older bridge whose tunnel
  # control is 512 bytes long; its AR0821 answers the ISP at SID 0x6C.
  - card: QBM camera
    vendor-id: 0x2b03
    product-id: 0x0821
    bcd-device: 0x0210
    manufacturer: Orvane
    serial: QBM000042
    interface: QBM camera
    usb: {bus: 2, ports: [4], speed: super}
    nodes: [6]
    formats:
      - fourcc: UYVY
        frames:
          - {size: 1280x720, fps: [60, 30]}
          - {size: 1920x1080, fps: [30]}
          - {size: 3840x2160, fps: [15]}
      - fourcc: MJPG
        frames:
          - {size: 1920x1080, fps: [60, 30]}
          - {size: 3840x2160, fps: [30]}
    module:
      kind: QBM
      bridge-firmware: 23.11.02.00
      firmware: 24.07.01.00
      sensor: {sid: 0x6C, chip-id: 0x2557, customer-id: 0x0432}
      header: {product-name: QBM-AR0821, sensor-type: 0x0821}
)yaml";
  return text;
}

std::string GenericCamerasBoardText(int count) {
  // Up to seven cameras sit on root ports; more go behind seven-port hubs.
  std::string text = "board:\n  kernel-release: 6.6.23\nuvc-cameras:\n";
  for (int i = 0; i < count; ++i) {
    const std::string ports = count <= 7
                                  ? std::to_string(i + 1)
                                  : std::to_string(i / 7 + 1) + ", " + std::to_string(i % 7 + 1);
    char serial[16];
    std::snprintf(serial, sizeof serial, "GEN%06d", i);
    text += "  - card: USB Camera\n    serial: \"" + std::string(serial) +
            "\"\n    usb: {bus: 1, ports: [" + ports + "], speed: high}\n";
  }
  return text;
}

}  // namespace ox::virt
