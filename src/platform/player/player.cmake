# Video player: FFmpeg decoding on a worker thread behind a widget.
target_sources(marlo_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/frameindex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playererror.cpp
    ${CMAKE_CURRENT_LIST_DIR}/videodecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playerworker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/videoplayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/videoplayer.h
)
find_package(Threads REQUIRED)
target_link_libraries(marlo_platform PRIVATE PkgConfig::FFMPEG Threads::Threads)
