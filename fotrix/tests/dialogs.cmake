# The control's dialogs: the framework they are built on, the control's own bundle (their
# templates) and the resource library (their texts); the version dialog reads the control's own
# library, and the Save As its types from the picture library.
foreach(test IN ITEMS dialogs dialogs_low_colour file_dialogs clip_window print power_preview power_preview_palette)
  set(target fotrix_${test}_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE norv_olecontrol)
    fotrix_add_own_resources(${target})
    add_dependencies(${target} fotrix pixvert2 regsvr32)
  endif()
endforeach()
