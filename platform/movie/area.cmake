# Movies: containers and codecs from FFmpeg's libraries, pictures converted by libswscale, in the
# layer's "movie" module.
pkg_check_modules(NORV_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
norv_add_layer_module(movie
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/av_decoder.cpp ${CMAKE_CURRENT_LIST_DIR}/av_input.cpp
          ${CMAKE_CURRENT_LIST_DIR}/compressor_api.cpp ${CMAKE_CURRENT_LIST_DIR}/video_compressors.cpp
          ${CMAKE_CURRENT_LIST_DIR}/movie_module.cpp ${CMAKE_CURRENT_LIST_DIR}/../qtmovie/qt_codecs.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../qtmovie/qt_file_output.cpp ${CMAKE_CURRENT_LIST_DIR}/../qtmovie/qt_movie_writer.cpp
  LIBS PkgConfig::NORV_FFMPEG)
