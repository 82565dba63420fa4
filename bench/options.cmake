# Opening the options dialog with five print queues, against `lpstat -e` plus
# `lpoptions -p PDF -l`; and an alignment change updating the print preview,
# against one 16 ms frame.
add_executable(bench_options ${CMAKE_CURRENT_LIST_DIR}/bench_options.cpp)
target_include_directories(bench_options PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_options PRIVATE marlo_captures_ui Qt6::Test marlo_warnings)
