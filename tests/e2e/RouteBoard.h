// A virtual board installed for route and MIPI streaming tests, and what
// its simulated media devices and sub-devices hold now.
#pragma once

#include <gtest/gtest.h>
#include <orvanesdk/OxMedia.h>

#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/media/MediaControllerNode.h"
#include "virtual/media/SubdevNode.h"

inline const std::string kBoardsDir = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/";
inline const std::string kRoutesDir = std::string(ORVANESDK_SOURCE_DATA_DIR) + "/routes/";

class RouteBoard : public testing::Test {
 protected:
  // Installs a board file of data/boards/ ("imx95.yaml") or a board's text.
  void InstallBoardFile(const std::string& name) {
    std::string error;
    Install(ox::virt::LoadBoardFile(kBoardsDir + name, error, ox::virt::BoardOptions{}), error);
  }
  void InstallBoardText(const std::string& text) {
    std::string error;
    Install(ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{}), error);
  }

  // The device node of the entity named `name` in the graph at `media`.
  std::string NodeOf(const std::string& name, const std::string& media = "/dev/media0") {
    libCamera::MediaDevice graph(media);
    EXPECT_EQ(graph.populate(), 0);
    const libCamera::MediaEntity* entity = graph.getEntityByName(name);
    EXPECT_NE(entity, nullptr) << name;
    return entity ? "/dev/" + entity->deviceNode : "";
  }

  ox::virt::SubdevNode& Subdev(const std::string& entity) {
    auto node = std::dynamic_pointer_cast<ox::virt::SubdevNode>(board->DeviceAt(NodeOf(entity)));
    EXPECT_TRUE(node) << entity;
    return *node;
  }

  std::vector<std::string> RoutesOf(const std::string& entity) {
    std::vector<std::string> routes;
    for (const v4l2_subdev_route& route : Subdev(entity).ActiveRoutes()) {
      routes.push_back(std::to_string(route.sink_pad) + "/" + std::to_string(route.sink_stream) +
                       "->" + std::to_string(route.source_pad) + "/" +
                       std::to_string(route.source_stream) +
                       (route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE ? "" : " inactive"));
    }
    return routes;
  }

  // "WIDTHxHEIGHT/0xCODE" of the ACTIVE format of (pad, stream).
  std::string FormatOf(const std::string& entity, uint32_t pad, uint32_t stream) {
    const v4l2_mbus_framefmt format = Subdev(entity).ActiveFormat(pad, stream);
    char text[48];
    std::snprintf(text, sizeof text, "%ux%u/0x%04x", format.width, format.height, format.code);
    return text;
  }

  // The flags the media node holds for the link "source:pad" -> "sink:pad".
  uint32_t LinkFlags(const std::string& source, unsigned sourcePad, const std::string& sink,
                     unsigned sinkPad, const std::string& media = "/dev/media0") {
    libCamera::MediaDevice graph(media);
    EXPECT_EQ(graph.populate(), 0);
    const libCamera::MediaLink* link = graph.link(source, sourcePad, sink, sinkPad);
    EXPECT_NE(link, nullptr) << source << " -> " << sink;
    auto node = std::dynamic_pointer_cast<ox::virt::MediaControllerNode>(board->DeviceAt(media));
    EXPECT_TRUE(node);
    return link && node ? node->LinkFlags(link->id) : 0;
  }

  ox::virt::VirtualPlatform* board = nullptr;
  LogCapture log;
  TempDir files;

 protected:
  // The platform the library is given for the loaded board: the board itself,
  // or a platform that watches some of its requests.
  virtual std::unique_ptr<ox::platform::Platform> Wrapped(
      std::unique_ptr<ox::virt::VirtualPlatform> loaded) {
    return loaded;
  }

 private:
  void Install(std::unique_ptr<ox::virt::VirtualPlatform> loaded, const std::string& error) {
    ASSERT_TRUE(loaded) << error;
    board = loaded.get();
    ox::platform::Install(Wrapped(std::move(loaded)));
  }
};
