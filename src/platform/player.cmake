# Video player: FFmpeg decoding on a worker thread behind a widget.
target_sources(marlo_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/player/frameindex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player/playererror.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player/videodecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player/playerworker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player/videoplayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/player/videoplayer.h
)
find_package(Threads REQUIRED)
target_link_libraries(marlo_platform PRIVATE PkgConfig::FFMPEG Threads::Threads)
