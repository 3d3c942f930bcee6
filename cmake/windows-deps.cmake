# What the Windows cross build takes from the Debian host: the header-only JSON library (alone,
# never the rest of the host's include folder) and GoogleTest built from source with the cross
# compiler.
find_path(KELPA_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(KELPA_JSON_SHIM ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${KELPA_JSON_SHIM})
file(CREATE_LINK ${KELPA_JSON_INCLUDE}/nlohmann ${KELPA_JSON_SHIM}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${KELPA_JSON_SHIM})

if(KELPA_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
