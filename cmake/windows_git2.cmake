# libgit2 for the Windows build, through which the scanners read repositories: compiled from
# Debian's sources that scripts/fetch-windows-deps.sh put in the build folder, with zlib, PCRE2 (its
# regular expressions) and http-parser from theirs, as Debian repacks libgit2 without its bundled
# copies of them and has no mingw-w64 build of any. Only the local repository code is used: no
# HTTPS, SSH or other transport backends. Gives the target kelpa_git2 (<git2.h> and the library).
# All four are their own code, so their warnings are not ours (-w); this comes before the build
# turns warnings into errors, so -Werror never reaches them.
set(KELPA_GIT2_SOURCE ${KELPA_WINDOWS_DEPS}/libgit2)
set(KELPA_ZLIB_SOURCE ${KELPA_WINDOWS_DEPS}/zlib)
set(KELPA_PCRE2_SOURCE ${KELPA_WINDOWS_DEPS}/pcre2/src)
set(KELPA_HTTP_PARSER_SOURCE ${KELPA_WINDOWS_DEPS}/http-parser)
foreach(marker ${KELPA_GIT2_SOURCE}/include/git2.h ${KELPA_ZLIB_SOURCE}/zlib.h ${KELPA_PCRE2_SOURCE}/pcre2.h.generic
               ${KELPA_HTTP_PARSER_SOURCE}/http_parser.c)
  if(NOT EXISTS ${marker})
    # Every program and suite of the Windows build scans, so nothing can be built without them.
    message(FATAL_ERROR "The Windows build needs libgit2, zlib, PCRE2 and http-parser from Debian's source packages, "
                        "but ${marker} is missing: bash scripts/fetch-windows-deps.sh ${KELPA_WINDOWS_DEPS}")
  endif()
endforeach()
enable_language(C)

add_library(kelpa_zlib STATIC
  ${KELPA_ZLIB_SOURCE}/adler32.c ${KELPA_ZLIB_SOURCE}/compress.c ${KELPA_ZLIB_SOURCE}/crc32.c
  ${KELPA_ZLIB_SOURCE}/deflate.c ${KELPA_ZLIB_SOURCE}/gzclose.c ${KELPA_ZLIB_SOURCE}/gzlib.c
  ${KELPA_ZLIB_SOURCE}/gzread.c ${KELPA_ZLIB_SOURCE}/gzwrite.c ${KELPA_ZLIB_SOURCE}/infback.c
  ${KELPA_ZLIB_SOURCE}/inffast.c ${KELPA_ZLIB_SOURCE}/inflate.c ${KELPA_ZLIB_SOURCE}/inftrees.c
  ${KELPA_ZLIB_SOURCE}/trees.c ${KELPA_ZLIB_SOURCE}/uncompr.c ${KELPA_ZLIB_SOURCE}/zutil.c)
target_include_directories(kelpa_zlib SYSTEM PUBLIC ${KELPA_ZLIB_SOURCE})
target_compile_options(kelpa_zlib PRIVATE -w)

# PCRE2 the way its notes for builds without its configure script describe: the generic headers,
# the default character tables, 8-bit code units only, no JIT. Its header says "static" itself, so
# libgit2 (which includes it without saying) does not look for a DLL's imports.
set(KELPA_PCRE2_GENERATED ${CMAKE_BINARY_DIR}/pcre2-headers)
file(READ ${KELPA_PCRE2_SOURCE}/pcre2.h.generic KELPA_PCRE2_H)
file(WRITE ${KELPA_PCRE2_GENERATED}/pcre2.h "#ifndef PCRE2_STATIC\n#define PCRE2_STATIC 1\n#endif\n${KELPA_PCRE2_H}")
configure_file(${KELPA_PCRE2_SOURCE}/config.h.generic ${KELPA_PCRE2_GENERATED}/config.h COPYONLY)
configure_file(${KELPA_PCRE2_SOURCE}/pcre2_chartables.c.dist ${KELPA_PCRE2_GENERATED}/pcre2_chartables.c COPYONLY)
set(KELPA_PCRE2_SOURCES ${KELPA_PCRE2_GENERATED}/pcre2_chartables.c)
foreach(name auto_possess compile config context convert dfa_match error extuni find_bracket maketables match
             match_data newline ord2utf pattern_info script_run serialize string_utils study substitute substring
             tables ucd valid_utf xclass)
  list(APPEND KELPA_PCRE2_SOURCES ${KELPA_PCRE2_SOURCE}/pcre2_${name}.c)
endforeach()
add_library(kelpa_pcre2 STATIC ${KELPA_PCRE2_SOURCES})
target_include_directories(kelpa_pcre2 SYSTEM PUBLIC ${KELPA_PCRE2_GENERATED})
target_include_directories(kelpa_pcre2 PRIVATE ${KELPA_PCRE2_SOURCE})
target_compile_definitions(kelpa_pcre2 PRIVATE HAVE_CONFIG_H PCRE2_CODE_UNIT_WIDTH=8 SUPPORT_UNICODE)
target_compile_options(kelpa_pcre2 PRIVATE -w)

add_library(kelpa_http_parser STATIC ${KELPA_HTTP_PARSER_SOURCE}/http_parser.c)
target_include_directories(kelpa_http_parser SYSTEM PUBLIC ${KELPA_HTTP_PARSER_SOURCE})
target_compile_options(kelpa_http_parser PRIVATE -w)

# libgit2 through its own CMake, in this function's scope so its settings stay here. Its
# find modules take the libraries above by target name; its options honour plain variables.
function(kelpa_add_libgit2)
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  set(CMAKE_POLICY_DEFAULT_CMP0126 NEW)
  # Its http-parser module names itself differently from its file; CMake says so on every configure.
  set(FPHSA_NAME_MISMATCHED TRUE)
  set(BUILD_SHARED_LIBS OFF)
  set(BUILD_TESTS OFF)
  set(BUILD_CLI OFF)
  set(BUILD_EXAMPLES OFF)
  set(BUILD_FUZZERS OFF)
  set(USE_HTTPS OFF)
  set(USE_WINHTTP OFF)
  set(USE_SSH OFF)
  set(USE_GSSAPI OFF)
  set(USE_NTLMCLIENT OFF)
  set(USE_SHA1 CollisionDetection)
  set(USE_SHA256 Builtin)
  set(USE_BUNDLED_ZLIB OFF)
  set(ZLIB_INCLUDE_DIR ${KELPA_ZLIB_SOURCE})
  set(ZLIB_LIBRARY kelpa_zlib)
  set(REGEX_BACKEND pcre2)
  set(PCRE2_INCLUDE_DIR ${KELPA_PCRE2_GENERATED})
  set(PCRE2_LIBRARY kelpa_pcre2)
  set(USE_HTTP_PARSER system)
  set(HTTP_PARSER_INCLUDE_DIR ${KELPA_HTTP_PARSER_SOURCE})
  set(HTTP_PARSER_LIBRARY kelpa_http_parser)
  string(APPEND CMAKE_C_FLAGS " -w")
  add_subdirectory(${KELPA_GIT2_SOURCE} ${CMAKE_BINARY_DIR}/libgit2 EXCLUDE_FROM_ALL)
endfunction()
kelpa_add_libgit2()

add_library(kelpa_git2 INTERFACE)
target_include_directories(kelpa_git2 SYSTEM INTERFACE ${KELPA_GIT2_SOURCE}/include)
target_link_libraries(kelpa_git2 INTERFACE libgit2package)
