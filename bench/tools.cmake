# The graphic tools window's buttons and sliders on a 1080p capture, from the
# click to the picture on screen, against the picture operations alone.
add_executable(bench_tools ${CMAKE_CURRENT_LIST_DIR}/bench_tools.cpp)
target_include_directories(bench_tools PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_tools PRIVATE marlo_editor_ui Qt6::Test marlo_warnings)
