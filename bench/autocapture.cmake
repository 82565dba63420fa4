# Automatic capture by frames over whole videos, against the ffmpeg program
# writing the same frames.
add_executable(bench_autocapture
    ${CMAKE_CURRENT_LIST_DIR}/bench_autocapture.cpp
    ${PROJECT_SOURCE_DIR}/tests/platform/player/fixture_video.cpp)
target_include_directories(bench_autocapture PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/player)
target_compile_definitions(bench_autocapture PRIVATE MARLO_FIXTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/player_bench")
target_link_libraries(bench_autocapture PRIVATE marlo_video marlo_warnings Qt6::Widgets)
