# Cross build for Linux on another processor, SUITE_CROSS_ARCH (aarch64,
# s390x), with Debian's cross compiler for it; the tests run under qemu-user.
# The checks that CMake compiles read this file again: hand them the processor.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SUITE_CROSS_ARCH)
if(NOT SUITE_CROSS_ARCH)
  message(FATAL_ERROR "set SUITE_CROSS_ARCH to the target processor, as the presets do")
endif()
set(triple ${SUITE_CROSS_ARCH}-linux-gnu)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${SUITE_CROSS_ARCH})
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${SUITE_CROSS_ARCH} -L /usr/${triple})
set(SUITE_GTEST_FROM_SOURCE ON CACHE BOOL "GoogleTest built for the target" FORCE)
