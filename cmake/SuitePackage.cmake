# Packages: a Debian package of the programs and their man pages; on
# Windows a zip of the programs. The programs are linked statically, so
# they depend on nothing beyond the C library they were built against.
set(SUITE_PACKAGE_MAINTAINER "sjis sound suite developers <maintainers@users.noreply.c-seed-7d36ab2d.example>"
    CACHE STRING "The Maintainer of the Debian package: a name and an address")
set(CPACK_PACKAGE_NAME sjis-sound-suite)
set(CPACK_PACKAGE_VENDOR "sjis sound suite")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console programs for 8-bit sound and Shift-JIS text")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  suite_windows_text(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt README.txt readme BOM)
  suite_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt licence)
  install(FILES ${readme} ${licence} DESTINATION .)
  # The texts that README.txt's examples take, in the encoding each needs:
  # the samples in Shift-JIS, and the story as it is, in UTF-8, to convert.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(examples)
  foreach(text story sample)
    set(out ${PROJECT_BINARY_DIR}/examples/${text}.txt)
    add_custom_command(OUTPUT ${out}
      COMMAND ${Python3_EXECUTABLE} -c
              "import sys; open(sys.argv[2], 'wb').write(open(sys.argv[1], encoding='utf-8').read().encode('cp932'))"
              ${PROJECT_SOURCE_DIR}/samples/${text}.txt ${out}
      DEPENDS ${PROJECT_SOURCE_DIR}/samples/${text}.txt
      VERBATIM)
    list(APPEND examples ${out})
  endforeach()
  add_custom_target(windows_examples ALL DEPENDS ${examples})
  install(FILES ${examples} DESTINATION examples)
  install(FILES samples/story.txt DESTINATION examples RENAME story-utf8.txt)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SUITE_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # works out the libraries the programs need, if any
  # CPack puts the summary first and indents these lines itself.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "sonifex turns decimal integers on standard input into an 8-bit mono PCM
WAV file. chattora is a program that talks to itself: it grows its corpus
file morph.txt and prints a reproducible 21-line transcript. morphcut cuts
Shift-JIS text into that corpus's format. runsift keeps only the kanji and
katakana runs of Shift-JIS text.

All text is Shift-JIS (code page 932) bytes, never converted inside the
programs; iconv converts to and from UTF-8.")
  # What Debian wants beside the programs: the copyright, the changelog,
  # and the reason for the one lintian check that the package overrides,
  # which only the package needs: `cmake --install` leaves it out.
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
  suite_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog changelog changelog)
  install(FILES packaging/copyright ${changelog} DESTINATION ${doc})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)
  # One package of every part: the programs' and Debian's.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
endif()
include(CPack)
