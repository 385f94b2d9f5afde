norv_add_fuzz(control_streams SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/control_streams_fuzz.cpp LIBS ctlkit_core foundation_comutils)
# The control the streams load into is the tests' own stand-in (ctlkit/tests/attribute_control.h).
target_link_libraries(fuzz_control_streams PRIVATE norv_test_ctlkit_internals)
