# Manual pages are made from each tool's --help and --version text, on Linux: a Windows build
# cannot run its programs to ask them, so it installs them without pages.
if(NOT WIN32)
  find_program(ZQV_HELP2MAN help2man)
  if(NOT ZQV_HELP2MAN)
    message(STATUS "tools: help2man not found, the tools are installed without manual pages")
  endif()
endif()

# zqv_install_tool(TARGET "one-line description"): installs the program and its manual page
# (install component "tools").
function(zqv_install_tool target description)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  if(NOT ZQV_HELP2MAN)
    return()
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${ZQV_HELP2MAN} --no-info --no-discard-stderr --name=${description}
            --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "Manual page ${name}.1"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endfunction()
