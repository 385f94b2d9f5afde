# Saving writes through the picture library's server, registered by the tests as an install does.
if(TARGET fotrix_picture_saver_test)
  add_dependencies(fotrix_picture_saver_test pixvert2 regsvr32)
endif()
