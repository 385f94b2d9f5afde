# The real control's viewer: the controls library and the build's panel file.
if(TARGET fotrix_control_viewer_test)
  add_dependencies(fotrix_control_viewer_test ctlkit2 fotrix_panels FotrixRC)
endif()
