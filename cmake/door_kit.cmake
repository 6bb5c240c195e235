# The door kit: the public API under include/moki/ that doors build on.
# Kept in its own file so the main list's own blocks stay as they are.
# The version, and <moki/version.h> made from it into the build tree.
set(MOKI_VERSION 3.1.0)
set(MOKI_SOVERSION 3)
string(REPLACE "." ";" moki_version_parts ${MOKI_VERSION})
list(GET moki_version_parts 0 MOKI_VERSION_MAJOR)
list(GET moki_version_parts 1 MOKI_VERSION_MINOR)
list(GET moki_version_parts 2 MOKI_VERSION_PATCH)
set(MOKI_GENERATED_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/include)
configure_file(cmake/version.h.in ${MOKI_GENERATED_INCLUDE}/moki/version.h @ONLY)
target_include_directories(moki_support PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
  $<BUILD_INTERFACE:${MOKI_GENERATED_INCLUDE}>)

# The demo node's writer, for make-demo-node and the test kit.
add_library(moki_demo_node STATIC testkit/demo_node.cpp)
target_link_libraries(moki_demo_node PUBLIC moki_support)
set_target_properties(moki_demo_node PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(make-demo-node PRIVATE moki_demo_node)

# The test kit's terminal, read through libvterm (the test kit and its fuzz
# target), where libvterm is installed.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(MOKI_VTERM QUIET IMPORTED_TARGET vterm)
endif()
if(MOKI_VTERM_FOUND)
  add_library(moki_terminal_screen STATIC testkit/terminal_screen.cpp testkit/avatar_decoder.cpp)
  target_include_directories(moki_terminal_screen PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(moki_terminal_screen PUBLIC moki_support PkgConfig::MOKI_VTERM)
  set_target_properties(moki_terminal_screen PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

# The runtime as a library for doors built outside this tree: libmoki.so.3
# (only what carries MOKI_API exported) and libmoki.a, from the same
# position-independent objects the in-tree libraries are made of.
if(NOT MOKI_FUZZ)
  set(MOKI_LIBRARIES moki_support moki_runtime moki_platform)
  set_target_properties(${MOKI_LIBRARIES} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(MOKI_OBJECTS)
  foreach(lib ${MOKI_LIBRARIES})
    list(APPEND MOKI_OBJECTS $<TARGET_OBJECTS:${lib}>)
  endforeach()
  # ncursesw as its pkg-config module names it, so the installed package
  # names the module, never this machine's library paths (FindCurses gives
  # absolute paths, and libformw besides).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MOKI_NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
  add_library(moki SHARED ${MOKI_OBJECTS})
  add_library(moki_static STATIC ${MOKI_OBJECTS})
  set_target_properties(moki PROPERTIES VERSION ${MOKI_VERSION} SOVERSION ${MOKI_SOVERSION}
    LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/moki.map)
  # Only the C interface is exported, under its version node.
  target_link_options(moki PRIVATE
    -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/moki.map -Wl,--no-undefined)
  set_target_properties(moki_static PROPERTIES OUTPUT_NAME moki)
  foreach(lib moki moki_static)
    target_include_directories(${lib} PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
      $<BUILD_INTERFACE:${MOKI_GENERATED_INCLUDE}> $<INSTALL_INTERFACE:include>)
    # The runtime is built as C++20; a door needs only what the headers use.
    target_compile_features(${lib} INTERFACE cxx_std_17)
    target_link_libraries(${lib} PRIVATE PkgConfig::MOKI_NCURSESW Threads::Threads util)
  endforeach()
  add_library(moki::moki ALIAS moki)
  add_library(moki::moki_static ALIAS moki_static)

  include(GNUInstallDirs)
  include(CMakePackageConfigHelpers)
  set(MOKI_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/moki)
  # The test kit for doors, moki::testing: throw-away nodes, a door run with a scripted caller, screens read
  # through libvterm. Built where libvterm is installed.
  set(MOKI_EXPORTED moki moki_static)
  set(MOKI_HEADERS include/moki/door.h include/moki/export.h include/moki/moki.h
                   ${MOKI_GENERATED_INCLUDE}/moki/version.h)
  set(MOKI_PC_FILES moki)
  # Left out of a build without the tests (scripts/build --door), which
  # needs no test tools.
  if(MOKI_VTERM_FOUND AND NOT (DEFINED MOKI_TESTS AND NOT MOKI_TESTS))
    add_library(moki_testing SHARED testkit/test_node.cpp testkit/door_run.cpp
                testkit/monitor_watch.cpp platform/cp437.cpp
                platform/monitor/watcher_link.cpp platform/monitor/node_socket.cpp)
    set_target_properties(moki_testing PROPERTIES VERSION ${MOKI_VERSION} SOVERSION ${MOKI_SOVERSION}
      EXPORT_NAME testing CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(moki_testing PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
      $<BUILD_INTERFACE:${MOKI_GENERATED_INCLUDE}> $<INSTALL_INTERFACE:include>)
    target_include_directories(moki_testing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_features(moki_testing INTERFACE cxx_std_17)
    target_link_libraries(moki_testing PRIVATE $<BUILD_INTERFACE:moki_demo_node>
                          $<BUILD_INTERFACE:moki_terminal_screen> Threads::Threads util)
    add_library(moki::testing ALIAS moki_testing)
    list(APPEND MOKI_EXPORTED moki_testing)
    list(APPEND MOKI_HEADERS include/moki/testing.h)
    list(APPEND MOKI_PC_FILES moki-testing)
  endif()

  install(TARGETS ${MOKI_EXPORTED} EXPORT mokiTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${MOKI_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/moki)
  install(EXPORT mokiTargets NAMESPACE moki:: DESTINATION ${MOKI_CMAKE_DIR})
  configure_package_config_file(cmake/mokiConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/mokiConfig.cmake INSTALL_DESTINATION ${MOKI_CMAKE_DIR})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/mokiConfigVersion.cmake
    VERSION ${MOKI_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/mokiConfig.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/mokiConfigVersion.cmake
          DESTINATION ${MOKI_CMAKE_DIR})
  # The prefix is found from where moki.pc lies, so an installed tree can move.
  set(MOKI_PC_PREFIX "\${pcfiledir}")
  string(REPLACE "/" ";" pc_dirs "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  foreach(dir ${pc_dirs})
    string(APPEND MOKI_PC_PREFIX "/..")
  endforeach()
  install(FILES docs/man/moki.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
  install(FILES docs/door-authors-guide.md docs/external-programs.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR})
  foreach(pc ${MOKI_PC_FILES})
    configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endforeach()
endif()

# The example doors, each built on the shared library alone, the way a door
# author outside this tree builds them.
if(NOT MOKI_FUZZ)
  foreach(example hello hello-c menu chat services oneliner)
    add_subdirectory(examples/${example})
  endforeach()
endif()
# The Python package over libmoki, and its install.
if(NOT MOKI_FUZZ)
  include(cmake/python_package.cmake)
endif()
