# libsodium for the Windows build's update signatures, compiled from Debian's sources that
# scripts/fetch-windows-deps.sh put in the build folder (Debian has no mingw-w64 build of it). Without
# them the Windows build keeps refusing updates and says so here; everything else still builds.
set(KELPA_SODIUM_SOURCE ${KELPA_WINDOWS_DEPS}/libsodium/src/libsodium)
set(KELPA_WINDOWS_UPDATES OFF)
if(NOT EXISTS ${KELPA_SODIUM_SOURCE}/include/sodium.h)
  if(KELPA_WINDOWS_PROGRAM_REQUIRED)
    message(FATAL_ERROR "kelpa.exe's updater is required (KELPA_WINDOWS_PROGRAM_REQUIRED) but libsodium's sources are not in ${KELPA_WINDOWS_DEPS}/libsodium (scripts/fetch-windows-deps.sh)")
  endif()
  message(STATUS "kelpa.exe's updater skipped: libsodium's sources are not in ${KELPA_WINDOWS_DEPS}/libsodium (scripts/fetch-windows-deps.sh)")
  return()
endif()
set(KELPA_WINDOWS_UPDATES ON)
enable_language(C)
# The header configure would write; a plain portable build (no assembly, no CPU-specific code).
set(KELPA_SODIUM_GENERATED ${CMAKE_BINARY_DIR}/libsodium-headers)
file(READ ${KELPA_SODIUM_SOURCE}/include/sodium/version.h.in KELPA_SODIUM_VERSION_H)
string(REPLACE "@VERSION@" "1.0.18" KELPA_SODIUM_VERSION_H "${KELPA_SODIUM_VERSION_H}")
string(REPLACE "@SODIUM_LIBRARY_VERSION_MAJOR@" "10" KELPA_SODIUM_VERSION_H "${KELPA_SODIUM_VERSION_H}")
string(REPLACE "@SODIUM_LIBRARY_VERSION_MINOR@" "3" KELPA_SODIUM_VERSION_H "${KELPA_SODIUM_VERSION_H}")
string(REPLACE "@SODIUM_LIBRARY_MINIMAL_DEF@" "" KELPA_SODIUM_VERSION_H "${KELPA_SODIUM_VERSION_H}")
file(WRITE ${KELPA_SODIUM_GENERATED}/sodium/version.h "${KELPA_SODIUM_VERSION_H}")
# version.h names its neighbour without a folder.
configure_file(${KELPA_SODIUM_SOURCE}/include/sodium/export.h ${KELPA_SODIUM_GENERATED}/sodium/export.h COPYONLY)
file(GLOB_RECURSE KELPA_SODIUM_SOURCES ${KELPA_SODIUM_SOURCE}/*.c)
add_library(kelpa_sodium STATIC ${KELPA_SODIUM_SOURCES})
target_include_directories(kelpa_sodium SYSTEM BEFORE PUBLIC ${KELPA_SODIUM_GENERATED} ${KELPA_SODIUM_SOURCE}/include)
target_include_directories(kelpa_sodium PRIVATE ${KELPA_SODIUM_GENERATED}/sodium ${KELPA_SODIUM_SOURCE}/include/sodium)
target_compile_definitions(kelpa_sodium PUBLIC SODIUM_STATIC PRIVATE CONFIGURED=1 NATIVE_LITTLE_ENDIAN HAVE_INLINE_ASM=0)
# Its own code, so its warnings are not ours.
target_compile_options(kelpa_sodium PRIVATE -w)
# randombytes on Windows asks the system's RtlGenRandom.
target_link_libraries(kelpa_sodium PUBLIC advapi32)
