# The viewer's tests draw its caption buttons from the control's own pictures.
if(TARGET fotrix_picture_viewer_test)
  fotrix_add_own_resources(fotrix_picture_viewer_test)
endif()
