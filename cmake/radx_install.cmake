# `cmake --install build --prefix DIR` lays radx out as a library for other
# programs: the public headers, libradx, the plug-ins with the libv_list.ini
# that names them in one folder (libradx reads the list beside itself), the
# radx tool, a pkg-config file and a CMake package giving radx::radx. Every
# path inside is relative, so the tree works wherever DIR is.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# On Windows libradx is a DLL beside the programs; its plug-ins and their
# list go with it.
if(WIN32)
  set(radx_plugin_dir ${CMAKE_INSTALL_BINDIR})
else()
  set(radx_plugin_dir ${CMAKE_INSTALL_LIBDIR})
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/radx DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

set_target_properties(radx_headers PROPERTIES EXPORT_NAME headers)
install(TARGETS radx radx_headers EXPORT radxTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

foreach(plugin v_radx v_vexa v_lumo)
  if(TARGET ${plugin})
    install(TARGETS ${plugin} RUNTIME DESTINATION ${radx_plugin_dir} LIBRARY DESTINATION ${radx_plugin_dir})
  endif()
endforeach()
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libv_list.ini DESTINATION ${radx_plugin_dir})

if(TARGET radx_cli)
  file(RELATIVE_PATH radx_bin_to_lib /x/${CMAKE_INSTALL_BINDIR} /x/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(radx_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${radx_bin_to_lib}")
  install(TARGETS radx_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# pkg-config: the paths are found from the .pc file's own folder.
file(RELATIVE_PATH radx_pc_to_prefix /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x)
file(RELATIVE_PATH radx_pc_to_lib /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH radx_pc_to_include /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x/${CMAKE_INSTALL_INCLUDEDIR})
foreach(v radx_pc_to_prefix radx_pc_to_lib radx_pc_to_include)
  string(REGEX REPLACE "/$" "" ${v} "${${v}}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/radx.pc.in ${CMAKE_CURRENT_BINARY_DIR}/radx.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/radx.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# find_package(radx): radx::radx is libradx with the public headers.
set(radx_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/radx)
install(EXPORT radxTargets NAMESPACE radx:: DESTINATION ${radx_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/radxConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/radxConfig.cmake INSTALL_DESTINATION ${radx_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/radxConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/radxConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/radxConfigVersion.cmake
        DESTINATION ${radx_cmake_dir})
