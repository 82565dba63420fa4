if(MARLO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot share a build with the address sanitizer; it has a
# preset of its own (tsan) for looking at the threaded picture operations.
option(MARLO_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(MARLO_SANITIZE_THREAD)
    if(MARLO_SANITIZE)
        message(FATAL_ERROR "MARLO_SANITIZE and MARLO_SANITIZE_THREAD cannot be used together")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
