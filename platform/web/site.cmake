# Assembles the site (cmake -P): the page, its manifest, icons, script and
# program, the hall of fame's page and script, with the build's version (a hash of everything the site serves)
# written into the page and the service worker, which cache by it, and the
# names of the data files into the page.
#   cmake -DWEB_DIR=... -DPROGRAM_DIR=... -DICON_DIR=... -DSITE=...
#         -DPICTURE_FILE=... -DTABLE_FILE=... -P site.cmake
set(STATIC_FILES ${WEB_DIR}/manifest.webmanifest ${WEB_DIR}/favicon.svg ${WEB_DIR}/touch.js
    ${WEB_DIR}/touch.css ${WEB_DIR}/gamepad.js
    ${WEB_DIR}/speaker-worklet.js ${ICON_DIR}/icon.svg
    ${ICON_DIR}/icon-48.png ${ICON_DIR}/icon-128.png ${ICON_DIR}/icon-256.png
    ${WEB_DIR}/hall.js ${WEB_DIR}/hall-page.js
    ${PROGRAM_DIR}/kelmoran.js ${PROGRAM_DIR}/kelmoran.wasm)
set(TEMPLATES ${WEB_DIR}/index.html ${WEB_DIR}/hall.html ${WEB_DIR}/service-worker.js)
set(hashes "")
foreach(file ${STATIC_FILES} ${TEMPLATES})
  file(SHA256 ${file} hash)
  string(APPEND hashes ${hash})
endforeach()
string(APPEND hashes ${PICTURE_FILE} ${TABLE_FILE})
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 KELMORAN_SITE_VERSION)

file(MAKE_DIRECTORY ${SITE})
file(COPY ${STATIC_FILES} DESTINATION ${SITE})
foreach(template ${TEMPLATES})
  get_filename_component(name ${template} NAME)
  configure_file(${template} ${SITE}/${name} @ONLY)
endforeach()

# The page and all it loads stay small enough for a slow line: a build that
# grows past this fails here.
set(SITE_BYTES_LIMIT 850000)
file(GLOB served ${SITE}/*)
set(site_bytes 0)
foreach(file ${served})
  file(SIZE ${file} size)
  math(EXPR site_bytes "${site_bytes} + ${size}")
endforeach()
if(site_bytes GREATER SITE_BYTES_LIMIT)
  file(REMOVE ${SITE}/index.html)
  message(FATAL_ERROR "The site is ${site_bytes} bytes, over its limit of ${SITE_BYTES_LIMIT}")
endif()
