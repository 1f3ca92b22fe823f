# Installation: library with SONAME, public headers, oxcam, data files,
# pkg-config file and CMake package; the virtual board (component
# "virtual") beside the library, where the library looks for it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVANESDK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvaneSDK)

install(TARGETS orvanesdk EXPORT OrvaneSDKTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET orvanesdk-virtual)
  install(TARGETS orvanesdk-virtual LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT virtual)
  # Board files to start one's own from (the built-in board is built in).
  install(DIRECTORY data/boards DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanesdk COMPONENT virtual)
  # Route files for the board templates' multi-camera graphs.
  install(DIRECTORY data/routes DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanesdk COMPONENT virtual)
  # The virtual FX3's flash programmer, found with CYUSB_ROOT=<prefix>/share/orvanesdk.
  install(DIRECTORY data/fx3_images DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanesdk
    COMPONENT virtual)
endif()
install(TARGETS oxcam RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(DIRECTORY include/orvanesdk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# The configuration reader looks for its files in <prefix>/share/orvanesdk.
install(FILES data/profile.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanesdk
  COMPONENT runtime)
install(FILES data/OxConfig.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanesdk COMPONENT runtime)
install(FILES data/OxExposure.yaml DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanesdk
  COMPONENT runtime OPTIONAL)

install(EXPORT OrvaneSDKTargets NAMESPACE OrvaneSDK:: DESTINATION ${ORVANESDK_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/OrvaneSDKConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvaneSDKConfig.cmake INSTALL_DESTINATION ${ORVANESDK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvaneSDKConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvaneSDKConfig.cmake
  ${PROJECT_BINARY_DIR}/OrvaneSDKConfigVersion.cmake
  DESTINATION ${ORVANESDK_CMAKE_DIR} COMPONENT development)

configure_file(cmake/orvanesdk.pc.in ${PROJECT_BINARY_DIR}/orvanesdk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvanesdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

install(FILES tools/oxcam/oxcam-completion.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME oxcam COMPONENT runtime)
