# The picture browser's search writing shortcuts for the pictures of a large tree beside find.
norv_add_bench(picture_search SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picture_search_bench.cpp LIBS imageroamer_core
               SMOKE_ARGS --files 500 --pictures 50)
