# The Debian package (`cpack -G DEB` in the build folder): the programs, their man pages, the
# engine library with headers and CMake package, and the Python module when it is built.

set(MIROVEL_MAINTAINER "Mirovel developers <mirovel@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

# Man pages from each program's --help (help2man), compressed without a time stamp so that the
# same build gives the same package.
find_program(HELP2MAN_EXECUTABLE help2man)
find_program(GZIP_EXECUTABLE gzip)
set(mirovel_man_pages)
function(mirovel_man_page page program help_option summary)
  if(NOT TARGET ${program})
    return()
  endif()
  set(dir ${PROJECT_BINARY_DIR}/man)
  add_custom_command(OUTPUT ${dir}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${HELP2MAN_EXECUTABLE} --no-info --no-discard-stderr --name=${summary}
            --help-option=${help_option} --version-option=--version --output=${dir}/${page}.1
            $<TARGET_FILE:${program}>
    COMMAND ${GZIP_EXECUTABLE} -9nf ${dir}/${page}.1
    DEPENDS ${program}
    COMMENT "Man page ${page}(1)"
    VERBATIM)
  set(mirovel_man_pages ${mirovel_man_pages} ${dir}/${page}.1.gz PARENT_SCOPE)
endfunction()

if(HELP2MAN_EXECUTABLE AND GZIP_EXECUTABLE AND NOT CMAKE_CROSSCOMPILING)
  mirovel_man_page(mirovel mirovel --help "oligonucleotide probe design for DNA microarrays")
  mirovel_man_page(mirovel-design mirovel "design --help" "design unique and group probes for a gene file")
  mirovel_man_page(mirovel-check mirovel "check --help" "re-score a probe set against a gene file")
  mirovel_man_page(mirovel-tm mirovel "tm --help" "melting temperature of sequences")
  mirovel_man_page(mirovel-mpi mirovel-mpi --help "probe design on a cluster (MPI)")
  mirovel_man_page(mirovel-gui mirovel-gui --help "desktop application for probe design")
  add_custom_target(mirovel-man-pages ALL DEPENDS ${mirovel_man_pages})
  install(FILES ${mirovel_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# What Debian wants of every package: the copyright and the changelog.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(mirovel-package-docs ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mirovel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirovel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MIROVEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MIROVEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "oligonucleotide probe design for DNA microarrays")
# The extended description under the summary line: CPack indents each line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Mirovel designs fixed-length probes that bind their own gene and no other gene
of a gene file, and group probes for families of near-identical genes. It
takes whole transcriptomes with gene maps, checks existing probe sets and
writes probe files for array makers. The package holds the command line
program, the desktop application, the cluster program, the engine library
with its headers and CMake package, and the Python module.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python module is built for one interpreter version.
if(TARGET mirovel_python)
  math(EXPR mirovel_next_minor "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${mirovel_next_minor})")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
