# Player: walking and seeking against the ffmpeg program on the same files.
add_executable(bench_player
    ${CMAKE_CURRENT_LIST_DIR}/bench_player.cpp
    ${PROJECT_SOURCE_DIR}/tests/platform/player/fixture_video.cpp)
target_include_directories(bench_player PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/player)
target_compile_definitions(bench_player PRIVATE MARLO_FIXTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/player_bench")
target_link_libraries(bench_player PRIVATE marlo_platform marlo_warnings Qt6::Widgets Qt6::Test PkgConfig::FFMPEG)
