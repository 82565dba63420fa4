# The editor's picture operations on 1080p, against OpenCV and Magick++ in the
# same process. Without OpenCV the other benchmarks are still built, unless
# MARLO_BENCH_NEEDS_OPENCV asks for all of them (scripts/bench.sh does).
if(MARLO_BENCH_NEEDS_OPENCV)
    find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc xphoto)
else()
    find_package(OpenCV 4 QUIET COMPONENTS core imgproc xphoto)
endif()
if(NOT OpenCV_FOUND)
    message(STATUS "bench_editor is left out: OpenCV 4 with xphoto is missing (scripts/bench.sh installs it)")
    return()
endif()
add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
target_include_directories(bench_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(bench_editor SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(bench_editor PRIVATE marlo_editor PkgConfig::MAGICKXX ${OpenCV_LIBS} marlo_warnings)
