# The editor's picture operations on 1080p, against Magick++ in the same process.
add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
target_include_directories(bench_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_editor PRIVATE marlo_editor PkgConfig::MAGICKXX marlo_warnings)
