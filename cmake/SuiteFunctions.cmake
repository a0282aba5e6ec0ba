# The functions that the folders build the suite with.

# suite_program(NAME SOURCE...): one of the suite's programs, with its man
# page, compressed where man pages are installed compressed.
function(suite_program name)
  add_executable(${name} ${ARGN})
  if(SUITE_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)  # Windows gets README.txt instead, which cmd can show
    suite_gzip(${CMAKE_CURRENT_SOURCE_DIR}/${name}.1 ${name}.1 page)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()

# suite_gzip(SOURCE NAME VAR): SOURCE compressed as the build's man/NAME.gz,
# reproducibly (no name or time stamp inside); its path in VAR.
function(suite_gzip source name var)
  set(out ${PROJECT_BINARY_DIR}/gz/${name})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
    COMMAND gzip -9nf ${out}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(gz_${name} ALL DEPENDS ${out}.gz)
  set(${var} ${out}.gz PARENT_SCOPE)
endfunction()

# suite_windows_text(SOURCE NAME VAR [BOM]): SOURCE as a Windows text file, the
# build's crlf/NAME, with CR LF line ends (and UTF-8's byte order mark first
# with BOM); its path in VAR.
function(suite_windows_text source name var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  if("BOM" IN_LIST ARGN)
    string(ASCII 239 187 191 bom)  # UTF-8's byte order mark, which tells Notepad and type the encoding
    set(text "${bom}${text}")
  endif()
  set(out ${PROJECT_BINARY_DIR}/crlf/${name})
  file(WRITE ${out} "${text}")
  set(${var} ${out} PARENT_SCOPE)
endfunction()
