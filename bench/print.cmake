# "Print Frame" of a 1080p capture until its PDF exists, against `lp` with the
# same picture, through the PDF queue; and the longest the user-interface
# thread waits meanwhile.
add_executable(bench_print ${CMAKE_CURRENT_LIST_DIR}/bench_print.cpp)
target_include_directories(bench_print PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_print PRIVATE marlo_captures Qt6::Test marlo_warnings)
