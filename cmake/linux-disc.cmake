# The disc's Linux executable, for every desktop from Debian 11 and Ubuntu 20.04 on: built
# by clang against a Debian 11 root (glibc 2.31, GCC 10's libstdc++ and libgcc), so that it
# asks for no newer symbol, with the C++ run-time and libjpeg linked in, stripped.
# ANAIS_SYSROOT names the root; ANAIS_ARCH the processor (x86_64, the default, or aarch64:
# a root of Debian's arm64, linked by binutils-aarch64-linux-gnu's ld).
# tools/build_disc_program.sh makes the roots and builds with this.
if(NOT ANAIS_ARCH)
  set(ANAIS_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ANAIS_ARCH})

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANAIS_SYSROOT ANAIS_ARCH)
if(NOT ANAIS_SYSROOT)
  message(FATAL_ERROR "ANAIS_SYSROOT must name a Debian 11 root (tools/build_disc_program.sh makes one)")
endif()
set(CMAKE_SYSROOT ${ANAIS_SYSROOT})
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${ANAIS_ARCH}-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET ${ANAIS_ARCH}-linux-gnu)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_SYSROOT}/usr/lib/${ANAIS_ARCH}-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig)

set(JPEG_LIBRARY ${CMAKE_SYSROOT}/usr/lib/${ANAIS_ARCH}-linux-gnu/libjpeg.a CACHE FILEPATH "libjpeg-turbo, linked in")
# Each function and object in a section of its own, those nothing uses left out at the
# link: most of what the static C++ run-time and libjpeg hold.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc -Wl,--as-needed -Wl,--gc-sections")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
