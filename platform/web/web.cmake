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
# Small over fast: the page's whole cost is its download, and the game's work
# a frame is tiny.
add_compile_options(-fexceptions -Oz)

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
  # poll or wait. Asyncify must assume that any indirect call may yield, which
  # doubles the program; the standard library's streams, locales, file system
  # and number formatting and the sound pipeline never call back into the
  # program (std::function, which does, stays in), so they are left as they
  # are. The data files are packed into the program itself, the picture
  # compressed (the page inflates it).
  set(ASYNCIFY_NEVER_YIELDS
    "'std::__2::basic_*','std::__2::__fs::*','*locale*','std::__2::money*'"
    "'std::__2::num_*','std::__2::time_*','std::__2::ctype*','std::__2::codecvt*'"
    "'std::__2::__num_*','std::__2::__money*','std::__2::__time*','std::__2::numpunct*'"
    "'std::__2::collate*','std::__2::messages*','std::__2::ios_base*','std::__2::__std*buf*'"
    "'std::__2::__check_grouping*','std::__2::__do_*','std::__2::__libcpp_*'"
    "'__floatscan','printf_core','fmt_fp','*scanf*','strto*','*snprintf*'"
    "'platform::sound::*','platform::FrameScaler*','platform::ColourView*'"
    "'parseOptions*','platform::parseScript*','platform::replay::readRecording*'"
    "'platform::FramePresenter*','platform::findChangedRegions*','platform::drawPauseCue*'"
    "'platform::drawOverlay*','platform::cp437Text*','platform::presentedPicture*'"
    "'platform::GameOverCard*','platform::NamePicker*','hallAddress*'"
    "'(anonymous namespace)::answerTo*','platform::(anonymous namespace)::namedKey*'"
    "'platform::(anonymous namespace)::characters*'")
  string(JOIN "," ASYNCIFY_NEVER_YIELDS ${ASYNCIFY_NEVER_YIELDS})
  set(PACKED_PICTURE ${CMAKE_BINARY_DIR}/${PICTURE_FILE}.gz)
  add_custom_command(OUTPUT ${PACKED_PICTURE}
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/${PICTURE_FILE} > ${PACKED_PICTURE}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${PICTURE_FILE} VERBATIM)
  add_custom_target(packed_picture DEPENDS ${PACKED_PICTURE})
  add_dependencies(${program} packed_picture)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${PACKED_PICTURE})
  target_link_options(${program} PRIVATE
    -fexceptions
    -Oz
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=65536
    "-sASYNCIFY_IMPORTS=['kelmoran_sleep','fd_sync']"
    "-sASYNCIFY_REMOVE=[${ASYNCIFY_NEVER_YIELDS}]"
    -sINVOKE_RUN=0
    -sENVIRONMENT=web
    -sFORCE_FILESYSTEM=1
    -sALLOW_MEMORY_GROWTH=1
    -sMALLOC=emmalloc
    "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']"
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_kelmoran_key_down','_kelmoran_key_up','_kelmoran_action','_kelmoran_pointer_down','_kelmoran_frame','_kelmoran_resized','_kelmoran_render','_kelmoran_frame_pixels','_kelmoran_set_sound','_kelmoran_sound','_kelmoran_set_look','_kelmoran_pad_button','_kelmoran_pad_axis','_kelmoran_pad_added','_kelmoran_pad_removed']"
    "SHELL:--js-library ${WEB_LIBRARY}"
    "SHELL:--embed-file ${PACKED_PICTURE}@/data/${PICTURE_FILE}.gz"
    "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/${TABLE_FILE}@/data/${TABLE_FILE}")

  # The site: the page, its manifest, service worker and icons, and the program.
  set(SITE ${CMAKE_BINARY_DIR}/site)
  set(SITE_SOURCES ${WEB_DIR}/index.html ${WEB_DIR}/hall.html ${WEB_DIR}/hall.js
      ${WEB_DIR}/hall-page.js ${WEB_DIR}/service-worker.js
      ${WEB_DIR}/manifest.webmanifest ${WEB_DIR}/favicon.svg ${WEB_DIR}/site.cmake
      ${WEB_DIR}/touch.js ${WEB_DIR}/touch.css ${WEB_DIR}/gamepad.js
      ${WEB_DIR}/speaker-worklet.js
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
