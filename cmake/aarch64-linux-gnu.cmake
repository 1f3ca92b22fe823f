# Cross-build for the boards' 64-bit Arm processors with Debian's
# aarch64-linux-gnu toolchain. ORVANESDK_SYSROOT names a folder holding the
# arm64 libraries the SDK builds against (scripts/cross-test makes one);
# executables built here run under qemu-aarch64 with that folder as root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT ORVANESDK_SYSROOT AND DEFINED ENV{ORVANESDK_SYSROOT})
  set(ORVANESDK_SYSROOT $ENV{ORVANESDK_SYSROOT})
endif()
if(NOT ORVANESDK_SYSROOT)
  message(FATAL_ERROR "Set ORVANESDK_SYSROOT to the arm64 sysroot (see scripts/cross-test)")
endif()
# Try-compile projects see this file again; pass the sysroot on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANESDK_SYSROOT)

set(CMAKE_SYSROOT ${ORVANESDK_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${ORVANESDK_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${ORVANESDK_SYSROOT})

# The sysroot is unpacked packages, not an installed system: the libraries
# in /lib and /usr/lib do not know each other, so point the linker at both.
set(ORVANESDK_SYSROOT_LIBS ${ORVANESDK_SYSROOT}/usr/lib/aarch64-linux-gnu
    ${ORVANESDK_SYSROOT}/lib/aarch64-linux-gnu)
string(JOIN ":" ORVANESDK_RPATH_LINK ${ORVANESDK_SYSROOT_LIBS})
add_link_options(-Wl,-rpath-link,${ORVANESDK_RPATH_LINK})

set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ORVANESDK_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    ${ORVANESDK_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${ORVANESDK_SYSROOT}/usr/share/pkgconfig)
