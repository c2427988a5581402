# The desktop shell: GTK 3 windows with WebKitGTK views, the interface built
# by Vite and compiled in as a brotli asset table, the generated application
# configuration, and the `quarn` executable.

pkg_check_modules(QUARN_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 gio-2.0 egl)
pkg_check_modules(QUARN_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(QUARN_LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)

option(QUARN_DEVTOOLS "Enable the web inspector and the native context menu (development builds)" OFF)
set(QUARN_USAGE_EVENT_KEY "" CACHE STRING "Application key of the usage-event client; empty sends no usage events")
set(QUARN_USAGE_EVENT_ENDPOINT "" CACHE STRING "HTTPS base address of the usage-event service")

add_executable(quarn_generate tools/quarn_generate.cpp)
target_link_libraries(quarn_generate PRIVATE quarn_desktop PkgConfig::QUARN_PIXBUF PkgConfig::QUARN_LIBCRYPTO)

set(QUARN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(QUARN_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)

file(GLOB_RECURSE QUARN_UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/src/*
  ${CMAKE_SOURCE_DIR}/ui/public/*)
find_program(QUARN_NPX npx REQUIRED)
add_custom_command(
  OUTPUT ${QUARN_UI_DIST}/index.html
  COMMAND ${QUARN_NPX} vite build --logLevel warn --outDir ${QUARN_UI_DIST} --emptyOutDir
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui
  DEPENDS ${QUARN_UI_SOURCES}
    ${CMAKE_SOURCE_DIR}/ui/index.html
    ${CMAKE_SOURCE_DIR}/ui/vite.config.ts
    ${CMAKE_SOURCE_DIR}/ui/package-lock.json
  COMMENT "Building the interface with Vite"
  VERBATIM)

add_custom_command(
  OUTPUT ${QUARN_GENERATED_DIR}/embedded_assets.cpp
  COMMAND quarn_generate assets ${QUARN_UI_DIST} ${QUARN_GENERATED_DIR}/embedded_assets.cpp
  DEPENDS quarn_generate ${QUARN_UI_DIST}/index.html
  COMMENT "Compressing the interface into the asset table"
  VERBATIM)

add_custom_command(
  OUTPUT ${QUARN_GENERATED_DIR}/app_config.cpp
  COMMAND quarn_generate config ${CMAKE_SOURCE_DIR}/src/shell/app.conf.json
    ${CMAKE_SOURCE_DIR}/icons/32x32.png
    "${QUARN_USAGE_EVENT_KEY}" "${QUARN_USAGE_EVENT_ENDPOINT}"
    ${QUARN_GENERATED_DIR}/app_config.cpp
  DEPENDS quarn_generate ${CMAKE_SOURCE_DIR}/src/shell/app.conf.json ${CMAKE_SOURCE_DIR}/icons/32x32.png
  COMMENT "Generating the application configuration"
  VERBATIM)

# The page side of the IPC bridge lives with the interface, whose gates check
# and test it; the shell compiles it in as one string.
set(QUARN_BRIDGE_SCRIPT ${CMAKE_SOURCE_DIR}/ui/bridge/page-bridge.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUARN_BRIDGE_SCRIPT})
file(READ ${QUARN_BRIDGE_SCRIPT} QUARN_BRIDGE_SCRIPT_TEXT)
string(FIND "${QUARN_BRIDGE_SCRIPT_TEXT}" ")JS\"" QUARN_BRIDGE_DELIMITER)
if(NOT QUARN_BRIDGE_DELIMITER EQUAL -1)
  message(FATAL_ERROR "${QUARN_BRIDGE_SCRIPT} must not contain the text )JS\"")
endif()
file(CONFIGURE OUTPUT ${QUARN_GENERATED_DIR}/shell/page_bridge_script.h
  CONTENT "// Generated from ui/bridge/page-bridge.js.
#pragma once

namespace quarn {

inline constexpr char page_bridge_script[] = R\"JS(@QUARN_BRIDGE_SCRIPT_TEXT@)JS\";

}  // namespace quarn
" @ONLY)

file(GLOB QUARN_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*.cpp)
add_library(quarn_shell STATIC ${QUARN_SHELL_SOURCES}
  ${QUARN_GENERATED_DIR}/embedded_assets.cpp
  ${QUARN_GENERATED_DIR}/app_config.cpp)
# Generated files change on their own (the assets with every interface
# change) and are large: each is compiled alone.
set_source_files_properties(${QUARN_GENERATED_DIR}/embedded_assets.cpp
  ${QUARN_GENERATED_DIR}/app_config.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(quarn_shell PRIVATE ${QUARN_GENERATED_DIR})
target_link_libraries(quarn_shell PUBLIC quarn_desktop quarn_telemetry quarn_core PkgConfig::QUARN_GTK ${CMAKE_DL_LIBS})
if(QUARN_DEVTOOLS)
  target_compile_definitions(quarn_shell PRIVATE QUARN_DEVTOOLS=1)
endif()

add_executable(quarn src/app/main.cpp)
target_link_libraries(quarn PRIVATE quarn_app quarn_shell)

# The web process's extension (src/shell/web_process), which WebKit loads from
# web-process/ beside the executable, or from lib/quarn/web-process once
# installed; web_process_extension.h says when the shell lets it load.
pkg_check_modules(QUARN_WEB_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
add_library(quarn_web_process MODULE ${CMAKE_SOURCE_DIR}/src/shell/web_process/memory_release.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/driver_pages.cpp)
target_include_directories(quarn_web_process PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quarn_web_process PRIVATE PkgConfig::QUARN_WEB_EXTENSION)
set_target_properties(quarn_web_process PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web-process
  CXX_VISIBILITY_PRESET hidden)
# It runs inside WebKit's own process, which carries no sanitizer runtime.
if(QUARN_SANITIZE)
  target_compile_options(quarn_web_process PRIVATE -fno-sanitize=all)
  target_link_options(quarn_web_process PRIVATE -fno-sanitize=all)
endif()
add_dependencies(quarn quarn_web_process)
install(TARGETS quarn RUNTIME DESTINATION bin)
install(TARGETS quarn_web_process LIBRARY DESTINATION lib/quarn/web-process)
