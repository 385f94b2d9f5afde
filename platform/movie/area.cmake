# Movies: containers and codecs from FFmpeg's libraries, pictures converted by libswscale.
pkg_check_modules(NORV_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
target_link_libraries(platform PRIVATE PkgConfig::NORV_FFMPEG)
