/*
 * GetMediaDevice passes straight through to the SDK's OxGetMediaDevice.
 */
#include "discovery/OxMIPIDeviceEnumerator.h"

#include <orvanesdk/OxMedia.h>

int OxMIPIDeviceEnumerator::GetMediaDevice(media_info& info) {
  return OxGetMediaDevice(info);
}
