# One static library per engine layer (src/<name>). A layer sees its own headers and, through the
# libraries it links, those of the layers below: its include folder in the build tree holds only a
# link to its own source folder, so "#include "<upper layer>/X.h"" from a lower layer fails to build.
set(MIROVEL_LAYERS "")

# Gives target the include folder layers/<name> of the build tree, which holds only a link named
# <name> to source_dir, so the target's headers are included as "<name>/X.h" and nothing else of
# src/ is reachable through it.
function(mirovel_include_root target name source_dir)
  set(include_root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${include_root})
  if(NOT EXISTS ${include_root}/${name})
    file(CREATE_LINK ${source_dir} ${include_root}/${name} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${include_root}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/mirovel>)
endfunction()

function(mirovel_layer name)
  cmake_parse_arguments(LAYER "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(mirovel_${name} STATIC ${sources})
  mirovel_include_root(mirovel_${name} ${name} ${PROJECT_SOURCE_DIR}/src/${name})
  target_link_libraries(mirovel_${name} PUBLIC ${LAYER_DEPENDS})
  set_target_properties(mirovel_${name} PROPERTIES EXPORT_NAME ${name} POSITION_INDEPENDENT_CODE ON)
  set(MIROVEL_LAYERS ${MIROVEL_LAYERS} ${name} PARENT_SCOPE)
endfunction()

# Installs the engine libraries, their headers and the CMake package Mirovel (targets
# Mirovel::engine and Mirovel::<layer>).
function(mirovel_install_package)
  include(CMakePackageConfigHelpers)
  set(targets mirovel_engine)
  foreach(layer IN LISTS MIROVEL_LAYERS)
    if(NOT layer STREQUAL "frontend")
      list(APPEND targets mirovel_${layer})
      install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${layer}/
              DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mirovel/${layer} FILES_MATCHING PATTERN "*.h")
    endif()
  endforeach()
  set_target_properties(mirovel_engine PROPERTIES EXPORT_NAME engine)
  install(TARGETS ${targets} EXPORT MirovelTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mirovel)
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Mirovel)
  install(EXPORT MirovelTargets NAMESPACE Mirovel:: DESTINATION ${config_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/MirovelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/MirovelConfig.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/MirovelConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/MirovelConfig.cmake ${PROJECT_BINARY_DIR}/MirovelConfigVersion.cmake
          DESTINATION ${config_dir})
endfunction()
