# A version resource and the program icon for a Windows executable.
set(MAPANALYZER_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/mapanalyzer.ico)

function(add_windows_resources target description)
  set(RC_TARGET ${target})
  set(RC_DESCRIPTION "${description}")
  set(RC_ICON ${MAPANALYZER_ICON})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${MAPANALYZER_ICON})
endfunction()
