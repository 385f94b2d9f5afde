# Saving and mail write through the picture library's server, registered by the tests as an
# install does.
foreach(test IN ITEMS picture_saver picture_mail)
  if(TARGET fotrix_${test}_test)
    add_dependencies(fotrix_${test}_test pixvert2 regsvr32)
  endif()
endforeach()
if(TARGET fotrix_movie_recording_test)
  add_dependencies(fotrix_movie_recording_test pixvert2 regsvr32)
endif()
# The options dialog runs in the options UI's server over its panels.
if(TARGET fotrix_format_options_test)
  add_dependencies(fotrix_format_options_test pixvert2 regsvr32 pixvertoptionsui ctlkit2 zxr_mmx Pixvert2R
                   pixvertoptionsui_panels colourmodel)
endif()
# fotrix_core's dialogs come along with the save pieces in some links; they need the control
# framework.
foreach(test IN ITEMS picture_saver picture_mail movie_recording format_options)
  if(TARGET fotrix_${test}_test)
    target_link_libraries(fotrix_${test}_test PRIVATE norv_olecontrol)
  endif()
endforeach()
