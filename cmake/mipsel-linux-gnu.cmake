# Cross build for the router: MIPS32 little-endian Linux.
#
#   cmake -S . -B build-mipsel -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake [-D...]
#
# KIV_SYSROOT        the device's root file system as the firmware build
#                    leaves it (its C library, LibTomCrypt, libnvram and
#                    libshared). Given: the compiler builds against it and
#                    kiv-i2c links the real platform libraries found in its
#                    usr/lib or lib. Not given: Debian's mipsel cross libraries
#                    (glibc) and the platform stand-ins.
# KIV_TARGET_ROOT    extra target libraries unpacked into a root of their own
#                    (default: sysroot/ in the build tree, as
#                    scripts/mipsel-sysroot.sh fills it from Debian's mipsel
#                    packages): LibTomCrypt, and GoogleTest for the unit tests.
# KIV_CROSS_PREFIX   the compilers' prefix, default "mipsel-linux-gnu-"; the
#                    firmware SDK's, e.g. /opt/sdk/bin/mipsel-openwrt-linux-uclibc-
#
# Programs built for the target run here under qemu-mipsel (Debian's
# qemu-user), with the sysroot as its root: CTest runs the unit tests that
# way, and the end-to-end tests put it before each device program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)

set(KIV_CROSS_PREFIX "mipsel-linux-gnu-" CACHE STRING "Prefix of the target compilers and tools")
set(KIV_SYSROOT "" CACHE PATH "The device's root file system (optional)")
set(KIV_TARGET_ROOT "${CMAKE_BINARY_DIR}/sysroot" CACHE PATH
    "Extra target libraries unpacked into a root of their own")
# try_compile projects read this file again: hand them the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KIV_CROSS_PREFIX KIV_SYSROOT KIV_TARGET_ROOT)

set(CMAKE_C_COMPILER "${KIV_CROSS_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${KIV_CROSS_PREFIX}g++")

# Where target headers, libraries and CMake packages are looked for; the
# host's are never used.
if(KIV_SYSROOT)
    set(CMAKE_SYSROOT "${KIV_SYSROOT}")
    set(CMAKE_FIND_ROOT_PATH "${KIV_SYSROOT}" "${KIV_TARGET_ROOT}")
    set(kiv_qemu_root "${KIV_SYSROOT}")
else()
    # Debian's cross libraries; the target root links their lib/ for qemu.
    set(CMAKE_FIND_ROOT_PATH "${KIV_TARGET_ROOT}" "/usr/mipsel-linux-gnu")
    set(kiv_qemu_root "${KIV_TARGET_ROOT}")
endif()
# The libraries those in the target root need in turn (LibTomCrypt's GMP
# and libtommath), for the linker.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${KIV_TARGET_ROOT}/usr/lib/mipsel-linux-gnu")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the target, never for the host.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${KIV_TARGET_ROOT}/usr/lib/mipsel-linux-gnu/pkgconfig:${KIV_TARGET_ROOT}/usr/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KIV_TARGET_ROOT}")

# The real platform libraries, when the device's root file system has them.
if(KIV_SYSROOT AND NOT KIV_PLATFORM_LIBDIR)
    foreach(dir usr/lib lib)
        if(EXISTS "${KIV_SYSROOT}/${dir}/libnvram.so" OR EXISTS "${KIV_SYSROOT}/${dir}/libnvram.a")
            set(KIV_PLATFORM_LIBDIR "${KIV_SYSROOT}/${dir}" CACHE PATH
                "Directory holding the device's libnvram and libshared" FORCE)
            break()
        endif()
    endforeach()
endif()

find_program(KIV_QEMU qemu-mipsel)
if(KIV_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${KIV_QEMU};-L;${kiv_qemu_root}")
endif()
