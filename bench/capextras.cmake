# The desktop wallpaper, the full-screen view and saving all thumbnails,
# against convert and gsettings doing the same work.
add_executable(bench_capextras ${CMAKE_CURRENT_LIST_DIR}/bench_capextras.cpp)
target_include_directories(bench_capextras PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_capextras PRIVATE MARLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(bench_capextras PRIVATE marlo_captures_ui marlo_warnings)
