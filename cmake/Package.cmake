# Debian packages of the SDK (scripts/package): cpack -G DEB makes
#   orvanesdk          the library, headers, oxcam and data files;
#   orvanesdk-virtual  the virtual board, which a board image leaves out.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanesdk)
set(CPACK_PACKAGE_VENDOR "OrvaneSDK developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Find, open, stream and control camera modules on embedded Linux")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "OrvaneSDK developers <orvanesdk@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' own dependencies, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_SDK_PACKAGE_NAME orvanesdk)
set(CPACK_DEBIAN_SDK_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, bash-completion")
set(CPACK_DEBIAN_VIRTUAL_PACKAGE_NAME orvanesdk-virtual)
set(CPACK_DEBIAN_VIRTUAL_PACKAGE_DEPENDS "orvanesdk (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_VIRTUAL_DESCRIPTION
    "Simulated camera modules and boards for OrvaneSDK (ORVANESDK_VIRTUAL_BOARD)")
include(CPack)

cpack_add_component_group(sdk)
cpack_add_component_group(virtual)
cpack_add_component(runtime GROUP sdk)
cpack_add_component(development GROUP sdk)
cpack_add_component(virtual GROUP virtual)
