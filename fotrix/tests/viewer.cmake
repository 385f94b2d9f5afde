# The viewer's tests draw its caption buttons from the control's own pictures.
if(TARGET fotrix_picture_viewer_test)
  fotrix_add_own_resources(fotrix_picture_viewer_test)
endif()
# The core library's dialogs come with the control framework, which a test that links the core
# links too.
if(TARGET fotrix_picture_viewer_test)
  target_link_libraries(fotrix_picture_viewer_test PRIVATE norv_olecontrol)
endif()
