# What every Windows program of Kelpa carries, made from the one version in project():
# the application manifest (Debian's mingw-w64 links none by default) as resource 1 of type
# RT_MANIFEST, and the version resource with the names the installer shows as well.
#   kelpa_windows_resources(target "File description" [ICON icon.ico])
set(KELPA_PRODUCT "Kelpa")
set(KELPA_COMPANY "quillfen")
# Task Manager and the taskbar show a program's file description as its name.
set(KELPA_DESCRIPTION "Kelpa")
set(KELPA_INVOKE_DESCRIPTION "Kelpa's commands as JSON lines")
set(KELPA_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(KELPA_MANIFEST ${CMAKE_BINARY_DIR}/generated/kelpa.manifest)
configure_file(${CMAKE_SOURCE_DIR}/cmake/kelpa.manifest.in ${KELPA_MANIFEST} @ONLY)

function(kelpa_windows_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ICON" "")
  set(KELPA_RC_FILE ${target}.exe)
  set(KELPA_RC_DESCRIPTION "${description}")
  set(KELPA_RC_ICON "")
  set(depends ${KELPA_MANIFEST})
  if(arg_ICON)
    set(KELPA_RC_ICON "1 ICON \"${arg_ICON}\"")
    list(APPEND depends ${arg_ICON})
  endif()
  set(resources ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/kelpa.rc.in ${resources} @ONLY)
  set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${resources})
endfunction()
