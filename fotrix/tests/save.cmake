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
