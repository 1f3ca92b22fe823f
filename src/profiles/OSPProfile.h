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
#include "profiles/OSPProfileJson.h"

class OxOrvaneCamera;

class OSPProfile {
 public:
  OSPProfile(OxOrvaneCamera& camera, ox::profiles::OSPFamily family)
      : camera(&camera), family(family) {}
  virtual ~OSPProfile() = default;
  OSPProfile(const OSPProfile&) = delete;
  OSPProfile& operator=(const OSPProfile&) = delete;

  // Reads the stored record; a checksum that does not match is only a
  // warning. 0 or -1 (`profile` untouched).
  virtual int GetOSPProfilePrivate(std::unique_ptr<OxSensorProfile>& profile);
  // The stored record as a profile document (compact JSON). A record that
  // cannot be read is a failure: converting the zeroed record instead would
  // hand out a profile the camera does not hold.
  virtual int GetOSPProfileConfig(std::string& text);
  virtual int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) = 0;
  int SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag);
  int SetOSPProfileFlagUVC(OX_OSP_PROFILE_FLAG flag);
  int SetOSPProfileFlagMIPI(OX_OSP_PROFILE_FLAG flag);

 protected:
  // The record where the family keeps it, with no gate in front; 0 or -1
  // (logged under `site`).
  virtual int ReadRecord(OxSensorProfile& record, OxCallSite site) = 0;
  // Only modules whose boot-data header is of version 3 or later keep a
  // profile; the refusal is logged under `site`.
  bool HeaderAllowsProfile(OxCallSite site);
  // Warns, under `site`, about a record whose checksum does not match or
  // whose store was never written.
  static void CheckRecord(const OxSensorProfile& record, OxCallSite site, bool spaced);
  // Whether YUV 4:2:2 is named "YUY2" rather than "UYVY": on a MIPI camera
  // whose capture delivers YUY2. The camera's formats are asked once.
  bool NamesYuy2();

  OxOrvaneCamera* camera;

 private:
  ox::profiles::OSPFamily family;
  bool yuy2Naming = false;
  bool formatsProbed = false;
};
