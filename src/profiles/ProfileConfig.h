// The camera profile of one of the maker's cameras: the last profile
// document loaded, and the two activations that apply it (its video mode,
// and its UVC or ISP settings).
#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>

class OxOrvaneCamera;

class ProfileConfig {
 public:
  explicit ProfileConfig(OxOrvaneCamera& owner);
  ~ProfileConfig();
  ProfileConfig(const ProfileConfig&) = delete;
  ProfileConfig& operator=(const ProfileConfig&) = delete;

  // `text` is the JSON document itself. A refused text leaves the profile
  // loaded before it in place. 0 or -1.
  int LoadProfileConfig(std::string text);
  // Sets the first camera format with the profile's size and pixel format.
  int ActivateProfileStreaming();
  // Writes the profile's UVC or ISP values, in document order, as its
  // "ControlMode" says; values the camera refuses do not stop the pass.
  int ActivateProfileImageProcessing();

 private:
  void WriteUVCValues(const rapidjson::Value& values);
  void WriteISPValues(const rapidjson::Value& values);

  OxOrvaneCamera* ownerCamera;
  std::unique_ptr<rapidjson::Document> document;
};
