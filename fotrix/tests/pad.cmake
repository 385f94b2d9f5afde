# The pad's tests load the browser server, its look, the panel library and the pad's panel file.
if(TARGET fotrix_snap_pad_test)
  add_dependencies(fotrix_snap_pad_test binsrv2 rvx_test_look ctlkit2 pixvert2 regsvr32 panel_panels_other_SPFotrix_pnl)
  fotrix_add_own_resources(fotrix_snap_pad_test)
endif()
