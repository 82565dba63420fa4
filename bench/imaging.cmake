# Saving a 1080p still in each capture format, against ImageMagick's convert.
add_executable(bench_imaging ${CMAKE_CURRENT_LIST_DIR}/bench_imaging.cpp)
target_link_libraries(bench_imaging PRIVATE marlo_platform marlo_warnings)
target_include_directories(bench_imaging PRIVATE ${CMAKE_CURRENT_LIST_DIR})
