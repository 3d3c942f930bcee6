# Cross build for Windows with Debian's mingw-w64 (posix threads), statically linked so the
# programs run on a bare Windows or under Wine without the toolchain's DLLs.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the test programs through Wine, with the address space laid out without randomness
# (setarch -R, which the processes they start inherit). Debian's 64-bit Wine loader is a fixed-address
# program at 0x7d000000 with no preloader to hold Windows' fixed addresses for it, and the kernel
# puts its heap anywhere in the 1 GiB above it: about one start in 10,000 the heap covers the
# shared user data page at 0x7ffe0000 and Wine ends at once with exit code 1, silently under
# WINEDEBUG=-all. Without randomness the heap always begins right after the loader.
find_program(KELPA_WINE wine REQUIRED)
find_program(KELPA_SETARCH setarch REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELPA_SETARCH} -R ${KELPA_WINE})
