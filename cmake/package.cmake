# What `cmake --install` gives: the library, its header and a package for find_package.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vl_demux_mp4)
set(version_file ${PROJECT_BINARY_DIR}/vl_demux_mp4-config-version.cmake)
write_basic_package_version_file(${version_file} COMPATIBILITY SameMajorVersion)

# The include folder is named outright for hosts whose CMake is older than file sets.
install(TARGETS vl_demux_mp4 EXPORT package
  FILE_SET HEADERS
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT package
  NAMESPACE vl_demux_mp4::
  FILE vl_demux_mp4-config.cmake
  DESTINATION ${package_dir})
install(FILES ${version_file} DESTINATION ${package_dir})
