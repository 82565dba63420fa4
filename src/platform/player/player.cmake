# Video player: FFmpeg decoding on a worker thread behind a widget.
target_sources(marlo_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/frameindex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/containerindex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/showorder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/movtables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playererror.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framekeeper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/decodercomplaints.cpp
    ${CMAKE_CURRENT_LIST_DIR}/videodecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playerworker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/videoplayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/videoplayer.h
    ${CMAKE_CURRENT_LIST_DIR}/sourceaddress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memorysource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asxplaylist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playbackrules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audiodecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audiooutput.cpp
)
find_package(Threads REQUIRED)
target_link_libraries(marlo_platform PRIVATE PkgConfig::FFMPEG Threads::Threads)
target_link_libraries(marlo_platform PUBLIC Qt6::Multimedia)
