# The front end, built by this build whenever its sources change so the program always embeds the
# real page, and packed into the asset table; the window icon and the bundle's icon set are drawn
# from icons/icon.svg by the same tools. Sets:
#   KELPA_ASSET_TABLE, KELPA_WINDOW_ICON (generated C++), KELPA_ICON_SET (icons/), KELPA_UI_DIST
#   KELPA_FRONT_END_MISSING  why the front end cannot be built here (Node.js or its packages are
#                            missing); empty when it can
find_program(KELPA_NODE node)
find_program(KELPA_NPM npm)
set(KELPA_FRONT_END_MISSING "")
if(NOT KELPA_NODE OR NOT KELPA_NPM)
  set(KELPA_FRONT_END_MISSING "Kelpa's front end (ui/) is built with Node.js and npm, which were not found. "
                              "Install them (bash scripts/setup.sh does) and configure again.")
elseif(NOT EXISTS ${CMAKE_SOURCE_DIR}/ui/node_modules/.package-lock.json)
  set(KELPA_FRONT_END_MISSING "The front end's packages are not installed: run `npm ci` in ${CMAKE_SOURCE_DIR}/ui "
                              "(bash scripts/setup.sh does) and configure again.")
endif()

file(GLOB_RECURSE KELPA_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/src/* ${CMAKE_SOURCE_DIR}/ui/scripts/*)
# Each build tree packs a page built into a folder of its own, so two trees (or the front end's own
# suite, which builds into ui/dist) building at once never empty a folder the other reads.
set(KELPA_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(KELPA_ICON_SET 32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico)
list(TRANSFORM KELPA_ICON_SET PREPEND ${CMAKE_SOURCE_DIR}/icons/)
set(KELPA_ASSET_TABLE ${CMAKE_BINARY_DIR}/generated/asset_table_data.cpp)
# One command from the sources to the packed table, consumed by the program alone, so no generator
# runs the front end's build twice at once.
add_custom_command(
  OUTPUT ${KELPA_ASSET_TABLE} ${KELPA_UI_DIST}/index.html ${KELPA_ICON_SET}
  COMMAND ${KELPA_NPM} run build -- --outDir ${KELPA_UI_DIST}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${KELPA_NODE} scripts/pack-assets.mjs ${KELPA_UI_DIST} ${KELPA_ASSET_TABLE}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui
  DEPENDS ${KELPA_UI_SOURCES} ${CMAKE_SOURCE_DIR}/icons/icon.svg ${CMAKE_SOURCE_DIR}/ui/index.html
          ${CMAKE_SOURCE_DIR}/ui/package.json ${CMAKE_SOURCE_DIR}/ui/package-lock.json
          ${CMAKE_SOURCE_DIR}/ui/tsconfig.json ${CMAKE_SOURCE_DIR}/ui/vite.config.ts
  COMMENT "Building the front end and packing it"
  VERBATIM)
set(KELPA_WINDOW_ICON ${CMAKE_BINARY_DIR}/generated/window_icon_data.cpp)
add_custom_command(
  OUTPUT ${KELPA_WINDOW_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${KELPA_NODE} scripts/icons.mjs window-icon ${KELPA_WINDOW_ICON}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui
  DEPENDS ${CMAKE_SOURCE_DIR}/icons/icon.svg ${CMAKE_SOURCE_DIR}/ui/scripts/icons.mjs
  COMMENT "Drawing the window icon"
  VERBATIM)
