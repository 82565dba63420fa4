# The visual editor on a 1080p capture: opening to the first paint, a row's
# and a filter's apply from click to the new picture on screen against the
# operation alone, and a repaint of the working view.
add_executable(bench_visual ${CMAKE_CURRENT_LIST_DIR}/bench_visual.cpp)
target_include_directories(bench_visual PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_visual PRIVATE marlo_editor_ui marlo_warnings)
