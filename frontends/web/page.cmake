# SPDX-License-Identifier: MIT
# Beside kolvari.js and kolvari.wasm: the page, the worker the suite runs in, its manifest, its icons drawn by the suite's
# icon tool (built for the build machine, since the browser build cannot run it) and the
# service worker, named after all of their contents.
include(ExternalProject)

set(page_source ${PROJECT_SOURCE_DIR}/frontends/web)
set(page_out ${KOLVARI_WEB_OUTPUT})

foreach(f index.html studio.html share_link.js suite_worker.js manifest.webmanifest)
  add_custom_command(OUTPUT ${page_out}/${f}
                     COMMAND ${CMAKE_COMMAND} -E copy ${page_source}/${f} ${page_out}/${f}
                     DEPENDS ${page_source}/${f} VERBATIM)
endforeach()

# A build of its own with the build machine's compiler: none of the toolchain file.
set(icon_tool_dir ${PROJECT_BINARY_DIR}/icon-tool)
ExternalProject_Add(kolvari_icon_tool
  SOURCE_DIR ${page_source}/icon
  BINARY_DIR ${icon_tool_dir}/build
  INSTALL_DIR ${icon_tool_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${icon_tool_dir}/bin/kolvari_icon)
# It is configured only when built: what it needs is found then, so it is named here.
kolvari_found("" "project" "${page_source}/icon")
set(icon_dir ${PROJECT_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${page_out}/icon-192.png ${page_out}/icon-512.png
                   COMMAND ${icon_tool_dir}/bin/kolvari_icon ${icon_dir} kolvari 192 512
                   COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/192x192/apps/kolvari.png
                           ${page_out}/icon-192.png
                   COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/512x512/apps/kolvari.png
                           ${page_out}/icon-512.png
                   DEPENDS kolvari_icon_tool ${icon_tool_dir}/bin/kolvari_icon VERBATIM)

set(kept_files ${page_out}/index.html ${page_out}/studio.html ${page_out}/share_link.js
               ${page_out}/suite_worker.js
               ${page_out}/manifest.webmanifest
               ${page_out}/icon-192.png ${page_out}/icon-512.png)
add_custom_command(OUTPUT ${page_out}/sw.js
                   COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${page_source}/sw.js -DOUT=${page_out}/sw.js
                           "-DFILES=${kept_files};$<TARGET_FILE:kolvari_web>;${page_out}/kolvari.wasm;$<TARGET_FILE:kolvari_studio>;${page_out}/studio.wasm"
                           -P ${page_source}/stamp_worker.cmake
                   DEPENDS ${page_source}/sw.js ${page_source}/stamp_worker.cmake ${kept_files}
                           kolvari_web kolvari_studio VERBATIM)
add_custom_target(kolvari_page ALL DEPENDS ${kept_files} ${page_out}/sw.js)
