# Movies of the QuickTime-class translator: FFmpeg's libraries decode, encode and mux.
pkg_check_modules(NORV_QTMOVIE_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
target_link_libraries(platform PRIVATE PkgConfig::NORV_QTMOVIE_FFMPEG)
