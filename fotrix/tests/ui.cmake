# The capture UI's tests: the controls library and the picture library as servers, the build's
# panel file and resource library.
if(TARGET fotrix_ui_panel_window_test)
  add_dependencies(fotrix_ui_panel_window_test ctlkit2 pixvert2 regsvr32 fotrix_panels FotrixRC)
endif()
if(TARGET fotrix_control_ui_test)
  add_dependencies(fotrix_control_ui_test ctlkit2 fotrix_panels FotrixRC)
endif()
