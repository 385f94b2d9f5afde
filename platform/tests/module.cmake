# Libraries that the module and COM tests load, built beside the test programs.
function(norv_platform_test_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE platform)
  target_link_options(${name} PRIVATE ${NORV_NO_UNDEFINED})
endfunction()

norv_platform_test_library(dllmain_probe ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/dllmain_probe.cpp)
norv_platform_test_library(dllmain_refuse ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/dllmain_refuse.cpp)
norv_platform_test_library(no_class_object ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/no_class_object.cpp)

norv_add_server(com_probe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/com_probe.cpp)
set_target_properties(com_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

if(TARGET platform_module_test)
  add_dependencies(platform_module_test dllmain_probe dllmain_refuse)
endif()
if(TARGET platform_com_test)
  add_dependencies(platform_com_test com_probe no_class_object)
endif()
if(TARGET platform_com_test)
  # Another process changes registrations in the COM test: regtool.
  add_dependencies(platform_com_test regtool)
endif()
