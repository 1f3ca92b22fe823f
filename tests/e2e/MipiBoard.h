// A MIPI board for the streaming tests: a board template (or a board's
// text) with its ZEPS module open, the GStreamer elements the library made
// for it, and the pipeline they form.
#pragma once

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "camera/OxCamera.h"
#include "e2e/RouteBoard.h"
#include "support/ElementWatch.h"

// An element as the library asked for it: "factory:name".
struct Link {
  std::string factory;
  std::string name;
};

inline bool operator==(const Link& a, const Link& b) {
  return a.factory == b.factory && a.name == b.name;
}

inline std::ostream& operator<<(std::ostream& out, const Link& link) {
  return out << link.factory << ":" << link.name;
}

// A board template with its ZEPS module open, and the elements made for it.
class MipiBoard : public RouteBoard {
 protected:
  std::unique_ptr<ox::platform::Platform> Wrapped(
      std::unique_ptr<ox::virt::VirtualPlatform> loaded) override {
    auto made = std::make_unique<ElementWatch>(std::move(loaded));
    watch = made.get();
    return made;
  }

  // Opens the board's first camera, its ZEPS module, and sets its first
  // listed format.
  void SetFirstFormat(const std::string& board) {
    ASSERT_NO_FATAL_FAILURE(OpenFirstCamera(board));
    ASSERT_EQ(OxSetFormat(camera, format), 0) << log.Text();
  }

  // Opens the first camera of a board template, or of a board's text
  // (one with a newline), and reads its first listed format.
  void OpenFirstCamera(const std::string& board) {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    if (board.find('\n') == std::string::npos) {
      InstallBoardFile(board + ".yaml");
    } else {
      InstallBoardText(board);
    }
    std::vector<std::string> names;
    ASSERT_GE(OxDiscoverCameraDevices(names), 1);
    camera = OxInitialCameraDevice(0);
    ASSERT_TRUE(camera);
    ASSERT_EQ(OxOpen(camera), 0);
    std::vector<OxFormat> formats;
    ASSERT_EQ(OxGetFormatList(camera, formats), 0) << log.Text();
    ASSERT_FALSE(formats.empty());
    format = formats.front();
  }

  // The pipeline's elements from its source to its sink, as the library
  // asked for them.
  std::vector<Link> Chain(GstElement* sink) const {
    std::vector<Link> chain;
    for (GstElement* element = sink; element;) {
      chain.insert(chain.begin(), Link{watch->FactoryAskedFor(element), GST_OBJECT_NAME(element)});
      GstPad* sinkPad = gst_element_get_static_pad(element, "sink");
      if (!sinkPad) break;
      GstPad* peer = gst_pad_get_peer(sinkPad);
      gst_object_unref(sinkPad);
      element = peer ? gst_pad_get_parent_element(peer) : nullptr;
      if (peer) gst_object_unref(peer);
      if (element) gst_object_unref(element);  // the pipeline holds it
    }
    return chain;
  }

  // The caps of the capture format, written out independently of the library.
  std::string ExpectedCaps() const {
    static const char* const kNames[] = {"UYVY", "YUY2", "UYVY", "NV12",  "",
                                         "BGRA", "BGRx", "BGR",  "RGB16", "RGB"};
    char text[160];
    std::snprintf(text, sizeof text,
                  "video/x-raw, format=(string)%s, width=(int)%u, height=(int)%u, "
                  "framerate=(fraction)%u/1",
                  kNames[format.format], format.width, format.height, format.framerate);
    return text;
  }

  ElementWatch* watch = nullptr;
  std::shared_ptr<OxCamera> camera;
  OxFormat format{};
};
