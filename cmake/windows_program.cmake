# kelpa.exe: the Win32 window hosting WebView2, the tray icon and the installer, from the same core
# as the Linux program. What it needs beyond the toolchain is fetched into the build folder by
# scripts/fetch-windows-deps.sh (the WebView2 SDK and Brotli's decoder sources); when any of it is
# missing the program is skipped with one line saying why, and everything else still builds;
# unless -DKELPA_WINDOWS_PROGRAM_REQUIRED=ON (the test command under CI), which fails instead.
set(KELPA_WEBVIEW2 ${KELPA_WINDOWS_DEPS}/webview2/build/native)
set(KELPA_BROTLI_SOURCE ${KELPA_WINDOWS_DEPS}/brotli/c)
include(cmake/front_end.cmake)
find_program(KELPA_MAKENSIS makensis)

set(KELPA_WINDOWS_PROGRAM_SKIPPED "")
if(NOT EXISTS ${KELPA_WEBVIEW2}/include/WebView2.h OR NOT EXISTS ${KELPA_WEBVIEW2}/x64/WebView2Loader.dll)
  set(KELPA_WINDOWS_PROGRAM_SKIPPED "the WebView2 SDK is not in ${KELPA_WINDOWS_DEPS}/webview2 (scripts/fetch-windows-deps.sh)")
elseif(NOT EXISTS ${KELPA_BROTLI_SOURCE}/include/brotli/decode.h)
  set(KELPA_WINDOWS_PROGRAM_SKIPPED "Brotli's sources are not in ${KELPA_WINDOWS_DEPS}/brotli (scripts/fetch-windows-deps.sh)")
elseif(KELPA_FRONT_END_MISSING)
  set(KELPA_WINDOWS_PROGRAM_SKIPPED "${KELPA_FRONT_END_MISSING}")
elseif(NOT KELPA_MAKENSIS)
  set(KELPA_WINDOWS_PROGRAM_SKIPPED "makensis (Debian's nsis) is not installed (bash scripts/setup.sh installs it)")
endif()
if(KELPA_WINDOWS_PROGRAM_SKIPPED)
  if(KELPA_WINDOWS_PROGRAM_REQUIRED)
    message(FATAL_ERROR "kelpa.exe is required (KELPA_WINDOWS_PROGRAM_REQUIRED) but cannot be built: ${KELPA_WINDOWS_PROGRAM_SKIPPED}")
  endif()
  message(STATUS "kelpa.exe skipped: ${KELPA_WINDOWS_PROGRAM_SKIPPED}")
  return()
endif()

# Brotli's decoder, for the embedded asset table; its own code, so its warnings are not ours.
enable_language(C)
file(GLOB KELPA_BROTLI_DEC_SOURCES ${KELPA_BROTLI_SOURCE}/common/*.c ${KELPA_BROTLI_SOURCE}/dec/*.c)
add_library(kelpa_brotli_dec STATIC ${KELPA_BROTLI_DEC_SOURCES})
target_include_directories(kelpa_brotli_dec SYSTEM PUBLIC ${KELPA_BROTLI_SOURCE}/include)
target_compile_options(kelpa_brotli_dec PRIVATE -w)

# The SDK's header names "EventToken.h", which mingw-w64 spells in lower case.
set(KELPA_WEBVIEW2_SHIM ${CMAKE_BINARY_DIR}/webview2-headers)
file(WRITE ${KELPA_WEBVIEW2_SHIM}/EventToken.h "#include <eventtoken.h>\n")
add_library(kelpa_webview2_sdk INTERFACE)
target_include_directories(kelpa_webview2_sdk SYSTEM INTERFACE ${KELPA_WEBVIEW2}/include ${KELPA_WEBVIEW2_SHIM})

file(GLOB KELPA_WIN_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/win32/*.cpp)
add_executable(kelpa WIN32 ${KELPA_WIN_SHELL_SOURCES} ${CMAKE_SOURCE_DIR}/src/shell/app_context.cpp
                           ${CMAKE_SOURCE_DIR}/src/shell/asset_table.cpp ${KELPA_ASSET_TABLE})
# The program's icon (drawn by the front end's build) as resource 1, beside the manifest and version.
kelpa_windows_resources(kelpa "${KELPA_DESCRIPTION}" ICON ${CMAKE_SOURCE_DIR}/icons/icon.ico)
target_compile_definitions(kelpa PRIVATE UNICODE _UNICODE)
target_link_options(kelpa PRIVATE -municode)
target_link_libraries(kelpa PRIVATE kelpa_lib kelpa_brotli_dec kelpa_webview2_sdk ole32 shell32 shlwapi user32 gdi32)
# The SDK's loader goes beside the program; kelpa.exe loads it at run time, so a missing loader is
# reported like a missing runtime.
add_custom_command(TARGET kelpa POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELPA_WEBVIEW2}/x64/WebView2Loader.dll
                           $<TARGET_FILE_DIR:kelpa>/WebView2Loader.dll)

# The per-user installer, kelpa-setup.exe; a test build's takes a shorter wait from the environment.
set(KELPA_INSTALLER_SEAMS "")
if(KELPA_TEST_SEAMS)
  set(KELPA_INSTALLER_SEAMS -DTEST_SEAMS)
endif()
set(KELPA_INSTALLER ${CMAKE_BINARY_DIR}/kelpa-setup.exe)
add_custom_command(
  OUTPUT ${KELPA_INSTALLER}
  COMMAND ${KELPA_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DPRODUCT=${KELPA_PRODUCT} -DCOMPANY=${KELPA_COMPANY}
          -DDESCRIPTION=${KELPA_DESCRIPTION} -DPROGRAM_DIR=$<TARGET_FILE_DIR:kelpa>
          -DICON=${CMAKE_SOURCE_DIR}/icons/icon.ico -DOUTFILE=${KELPA_INSTALLER}
          ${KELPA_INSTALLER_SEAMS}
          ${CMAKE_SOURCE_DIR}/installer/kelpa.nsi
  DEPENDS kelpa ${CMAKE_SOURCE_DIR}/installer/kelpa.nsi ${CMAKE_SOURCE_DIR}/icons/icon.ico
  COMMENT "Building the installer"
  VERBATIM)
add_custom_target(kelpa_installer ALL DEPENDS ${KELPA_INSTALLER})
