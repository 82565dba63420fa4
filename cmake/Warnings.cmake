# Warnings for our own targets; third-party headers come in as system includes.
add_library(marlo_warnings INTERFACE)
target_compile_options(marlo_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2
    -Wimplicit-fallthrough -Wmisleading-indentation -Wduplicated-cond
    -Wlogical-op)
