# The browser build (Emscripten): the same game, run-time services and sound
# pipeline with the web host in place of the window, assembled into site/.
# scripts/web.sh configures it; the font tool must be a native program, so it
# comes in as KELMORAN_MKFONT.
set(KELMORAN_MKFONT "" CACHE FILEPATH "The native mkfont program")
if(NOT EXISTS "${KELMORAN_MKFONT}")
  message(FATAL_ERROR "The browser build needs KELMORAN_MKFONT, a native build of tools/mkfont.cpp")
endif()

set(WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)
# What this Emscripten's C++ library lacks (source_location, bit_cast, from_chars for
# double), supplied in headers of its own.
include_directories(SYSTEM ${WEB_DIR}/compat)
add_compile_options(-fexceptions)

set(MKFONT ${KELMORAN_MKFONT})
# The site's icons are the desktop's, drawn by a native build (mkdesktop).
set(KELMORAN_DESKTOP_IMAGES "" CACHE PATH "The desktop images of a native build")
if(NOT EXISTS "${KELMORAN_DESKTOP_IMAGES}/icon-256.png")
  message(FATAL_ERROR "The browser build needs KELMORAN_DESKTOP_IMAGES, a native build's desktop/")
endif()

# The program as kelmoran.js and kelmoran.wasm, and the site around it.
function(add_web_site program)
  set_target_properties(${program} PROPERTIES SUFFIX ".js")
  set(WEB_LIBRARY ${WEB_DIR}/library_kelmoran.js)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${WEB_LIBRARY})
  # The game's loops block; Asyncify lets them yield to the browser where they
  # poll or wait. The data files are packed into the program itself.
  target_link_options(${program} PRIVATE
    -fexceptions
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=65536
    "-sASYNCIFY_IMPORTS=['kelmoran_sleep','fd_sync']"
    -sINVOKE_RUN=0
    -sENVIRONMENT=web
    -sFORCE_FILESYSTEM=1
    -sALLOW_MEMORY_GROWTH=1
    -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','IDBFS']"
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_kelmoran_key_down','_kelmoran_key_up','_kelmoran_action','_kelmoran_pointer_down','_kelmoran_frame','_kelmoran_resized','_kelmoran_render','_kelmoran_frame_pixels','_kelmoran_set_sound','_kelmoran_sound','_kelmoran_set_look','_kelmoran_pad_button','_kelmoran_pad_axis','_kelmoran_pad_added','_kelmoran_pad_removed']"
    "SHELL:--js-library ${WEB_LIBRARY}"
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/${PICTURE_FILE}@/data/${PICTURE_FILE}"
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/${TABLE_FILE}@/data/${TABLE_FILE}")

  # The site: the page, its manifest, service worker and icons, and the program.
  set(SITE ${CMAKE_BINARY_DIR}/site)
  set(SITE_SOURCES ${WEB_DIR}/index.html ${WEB_DIR}/hall.html ${WEB_DIR}/hall.js
      ${WEB_DIR}/hall-page.js ${WEB_DIR}/service-worker.js
      ${WEB_DIR}/manifest.webmanifest ${WEB_DIR}/favicon.svg ${WEB_DIR}/site.cmake
      ${WEB_DIR}/touch.js ${WEB_DIR}/touch.css ${WEB_DIR}/gamepad.js
      ${KELMORAN_DESKTOP_IMAGES}/icon.svg ${KELMORAN_DESKTOP_IMAGES}/icon-48.png
      ${KELMORAN_DESKTOP_IMAGES}/icon-128.png ${KELMORAN_DESKTOP_IMAGES}/icon-256.png)
  add_custom_command(
    OUTPUT ${SITE}/index.html ${SITE}/service-worker.js ${SITE}/${program}.js
           ${SITE}/${program}.wasm
    COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${WEB_DIR} -DPROGRAM_DIR=$<TARGET_FILE_DIR:${program}>
            -DICON_DIR=${KELMORAN_DESKTOP_IMAGES} -DSITE=${SITE} -DPICTURE_FILE=${PICTURE_FILE}
            -DTABLE_FILE=${TABLE_FILE} -P ${WEB_DIR}/site.cmake
    DEPENDS ${program} ${SITE_SOURCES}
    COMMENT "Assembling the site")
  add_custom_target(site ALL DEPENDS ${SITE}/index.html)
endfunction()
