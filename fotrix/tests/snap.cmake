# The capture control's snapping tests: the camera's own device reaches the simulated camera
# through the driver stand-in.
foreach(test IN ITEMS control_camera control_snap control_picture)
  if(TARGET fotrix_${test}_test)
    add_dependencies(fotrix_${test}_test ftxthp)
  endif()
endforeach()
# With the UI shown: the controls library and the build's panel file.
if(TARGET fotrix_control_snap_ui_test)
  add_dependencies(fotrix_control_snap_ui_test ctlkit2 fotrix_panels FotrixRC)
endif()
# Printing from the UI frame: the same, and the printer's page file.
if(TARGET fotrix_control_print_test)
  add_dependencies(fotrix_control_print_test ctlkit2 fotrix_panels FotrixRC)
endif()
# The save type's question with the UI shown: the same.
if(TARGET fotrix_control_save_type_test)
  add_dependencies(fotrix_control_save_type_test ctlkit2 fotrix_panels FotrixRC)
endif()
