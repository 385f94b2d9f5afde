norv_add_fuzz(show_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/show_reader_fuzz.cpp LIBS tellarion_core foundation_comutils)
