# The real control's pad: the controls library and the build's panel files, the browser server
# and its look for the pad's strip.
if(TARGET fotrix_control_pad_test)
  add_dependencies(fotrix_control_pad_test ctlkit2 fotrix_panels FotrixRC binsrv2 rvx_test_look
                   panel_panels_other_SPFotrix_pnl)
endif()
