norv_add_fuzz(image_book SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_book_fuzz.cpp LIBS zxr_book)
# It makes the book object directly, named from the library's folder ("book/zxr_image_book.h").
target_link_libraries(fuzz_image_book PRIVATE norv_test_zxr_internals)
