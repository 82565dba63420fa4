# A manual capture and "Save Capture" of a 1080p frame, against the plain
# imaging work they are made of.
add_executable(bench_capture ${CMAKE_CURRENT_LIST_DIR}/bench_capture.cpp)
target_include_directories(bench_capture PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_capture PRIVATE marlo_captures_ui marlo_warnings)
