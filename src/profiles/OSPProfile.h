// The on-sensor profile (OSP): the one profile a module keeps in its own
// store, guarded by a checksum, with a one-byte profile flag that tells the
// module what to do with it. Each family locates the record and the flag
// its own way; setting the flag goes through the bridge on USB cameras and
// through register 0x3178 on MIPI ones.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <memory>
#include <string>

#include "formats/SensorProfileRecord.h"
#include "log/OxLogger.h"

class OxOrvaneCamera;

class OSPProfile {
 public:
  explicit OSPProfile(OxOrvaneCamera& camera) : camera(&camera) {}
  virtual ~OSPProfile() = default;
  OSPProfile(const OSPProfile&) = delete;
  OSPProfile& operator=(const OSPProfile&) = delete;

  // Reads the stored record; a checksum that does not match is only a
  // warning. 0 or -1 (`profile` untouched).
  virtual int GetOSPProfilePrivate(std::unique_ptr<OxSensorProfile>& profile) = 0;
  // The stored record as a profile document (compact JSON).
  virtual int GetOSPProfileConfig(std::string& text) = 0;
  virtual int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) = 0;
  int SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag);
  int SetOSPProfileFlagUVC(OX_OSP_PROFILE_FLAG flag);
  int SetOSPProfileFlagMIPI(OX_OSP_PROFILE_FLAG flag);

 protected:
  // Only modules whose boot-data header is of version 3 or later keep a
  // profile; the refusal is logged under `site`.
  bool HeaderAllowsProfile(OxCallSite site);
  // Warns, under `site`, about a record whose checksum does not match or
  // whose store was never written.
  static void CheckRecord(const OxSensorProfile& record, OxCallSite site, bool spaced);

  OxOrvaneCamera* camera;
};
