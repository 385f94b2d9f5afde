# The benchmarks' counting of system calls, faults and memory.
norv_add_test(bench_counts_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bench_counts_test.cpp)
if(TARGET bench_counts_test)
  target_include_directories(bench_counts_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_counts_test PRIVATE norv_test_tools)
endif()
# The wave benchmark's count of the frames a sound device lost.
norv_add_test(bench_wave_losses_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wave_losses_test.cpp)
if(TARGET bench_wave_losses_test)
  target_include_directories(bench_wave_losses_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
