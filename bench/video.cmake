# Video window: slider and frame steps through the window against the engine.
add_executable(bench_video
    ${CMAKE_CURRENT_LIST_DIR}/bench_video.cpp
    ${PROJECT_SOURCE_DIR}/tests/platform/player/fixture_video.cpp)
target_include_directories(bench_video PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/player)
target_compile_definitions(bench_video PRIVATE MARLO_FIXTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/player_bench")
target_link_libraries(bench_video PRIVATE marlo_video_ui marlo_warnings Qt6::Widgets)
