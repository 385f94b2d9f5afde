norv_add_fuzz(image_book SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_book_fuzz.cpp LIBS zxr_book)
