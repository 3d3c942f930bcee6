# toml++ reads cargo's configuration files. Only its header is taken, from the Debian host on both
# builds: the package's own CMake file names a shared library, and the cross build must not see the
# rest of the host's include folder, so the header folder alone is linked into a folder of ours.
find_path(KELPA_TOML_INCLUDE toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(KELPA_TOML_SHIM ${CMAKE_BINARY_DIR}/toml-header)
file(MAKE_DIRECTORY ${KELPA_TOML_SHIM})
file(CREATE_LINK ${KELPA_TOML_INCLUDE}/toml++ ${KELPA_TOML_SHIM}/toml++ SYMBOLIC)
add_library(kelpa_toml INTERFACE)
target_include_directories(kelpa_toml SYSTEM INTERFACE ${KELPA_TOML_SHIM})
# Header-only; a file that is no TOML is an answer, not an exception; and no wide-string overloads,
# which declare Win32 functions of their own.
target_compile_definitions(kelpa_toml INTERFACE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0 TOML_ENABLE_WINDOWS_COMPAT=0)
