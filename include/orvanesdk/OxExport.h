// Symbol visibility of the SDK's public interface.
#pragma once

#if defined(ORVANESDK_BUILDING_LIBRARY)
#define ORVANESDK_API __attribute__((visibility("default")))
#else
#define ORVANESDK_API
#endif
