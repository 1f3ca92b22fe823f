// Virtual boards with media graphs for the media model's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "virtual/Board.h"

// An i.MX 8M Plus-like capture graph: a sensor behind a CSI-2 receiver and a
// crossbar that route stream 0 through, the capture node after them and the
// sensor's lens; beside it a second sensor behind a bridge without routing,
// and an entity of an interface kind the model does not handle.
inline const char kCameraGraph[] = R"yaml(
media-devices:
  - node: 0
    driver: mxc-isi
    model: FSL Capture Media Device
    entities:
      - name: zeps 3-0010
        function: camera-sensor
        node: 0
        pads:
          - direction: source
            formats: &any [{codes: [UYVY8_1X16, YUYV8_2X8, FIXED], sizes: [16x16-4096x4096]}]
      - name: csidev-32e40000.csi
        function: video-interface-bridge
        node: 1
        pads: [{direction: sink, formats: *any}, {direction: source, formats: *any}]
        routes: [{sink: 0/0, source: 1/0}]
      - name: crossbar
        function: video-mux
        node: 2
        pads: [{direction: sink, formats: *any}, {direction: sink, formats: *any},
               {direction: source, formats: *any}]
        routes: [{sink: 0/0, source: 2/0}, {sink: 1/0, source: 2/1}]
      - {name: mxc_isi.0.capture, function: io-v4l, interface: video, node: 0, pads: [sink]}
      - {name: lens, function: lens, interface: none}
      - name: zeps 4-0010
        function: camera-sensor
        node: 3
        pads: [{direction: source, formats: *any}]
      - name: plain bridge
        function: video-interface-bridge
        node: 4
        pads: [{direction: sink, formats: *any}, {direction: source, formats: *any}]
      - {name: mxc_isi.1.capture, function: io-v4l, interface: video, node: 1, pads: [sink]}
      - {name: audio, interface: 769}
    links:
      - {source: "zeps 3-0010:0", sink: "csidev-32e40000.csi:0", enabled: true, immutable: true}
      - {source: "csidev-32e40000.csi:1", sink: "crossbar:0", enabled: true}
      - {source: "crossbar:2", sink: "mxc_isi.0.capture:0", enabled: true}
      - {source: "zeps 4-0010:0", sink: "plain bridge:0", enabled: true}
      - {source: "plain bridge:1", sink: "mxc_isi.1.capture:0", enabled: true}
      - {source: "plain bridge:1", sink: "crossbar:1"}
      - {source: zeps 3-0010, sink: lens, ancillary: true}
)yaml";

inline std::unique_ptr<ox::virt::VirtualPlatform> MediaBoard(const std::string& text) {
  std::string error;
  auto board = ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{});
  EXPECT_TRUE(board) << error;
  return board;
}
