# Run by cmake --install: the menu entry and the man page name the installed
# program and its data by their full paths, which only the install knows
# (cmake --install --prefix may give another prefix than the build's).
# The caller sets KELMORAN_DESKTOP_SOURCE, APP_ID,
# PROJECT_VERSION, KELMORAN_RELEASE_DATE, DATA_FROM_BINARY,
# HALL_CLIENT_FROM_BINARY, the folders KELMORAN_BINDIR, KELMORAN_DATADIR (the
# shipped data), KELMORAN_SHAREDIR and KELMORAN_MANDIR, and the hall client's
# file KELMORAN_HALL_CLIENT, each relative to the prefix or absolute.

function(full_path variable folder)
  if(IS_ABSOLUTE "${folder}")
    set(${variable} "${folder}" PARENT_SCOPE)
  else()
    set(${variable} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

full_path(PROGRAM "${KELMORAN_BINDIR}/kelmoran")
full_path(KELMORAN_DATA_DIR "${KELMORAN_DATADIR}")
full_path(HALL_CLIENT_PROGRAM "${KELMORAN_HALL_CLIENT}")
full_path(SHARE_DIR "${KELMORAN_SHAREDIR}")
full_path(MAN_DIR "${KELMORAN_MANDIR}")

# The program in the menu entry's Exec key: quoted as the entry's rules ask
# when the path holds a character they reserve, each of ", `, $ and \ escaped
# inside the quotes, then every \ doubled as a string of the file, and % as
# the field codes' own escape.
set(EXEC "${PROGRAM}")
if(EXEC MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`%[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" EXEC "${EXEC}")
  set(EXEC "\"${EXEC}\"")
endif()
string(REPLACE "\\" "\\\\" EXEC "${EXEC}")
string(REPLACE "%" "%%" EXEC "${EXEC}")
if(EXEC MATCHES "\n")
  message(FATAL_ERROR "the menu entry cannot name a program whose path holds a line break")
endif()

# Each file is written straight into its place, so that installs of one build
# into two prefixes at once never share a file on the way.
function(install_configured source folder)
  file(READ "${KELMORAN_DESKTOP_SOURCE}/${source}" text)
  string(CONFIGURE "${text}" text @ONLY)
  string(REGEX REPLACE "\\.in$" "" name "${source}")
  set(target "$ENV{DESTDIR}${folder}/${name}")
  message(STATUS "Installing: ${target}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${folder}")
  file(WRITE "${target}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${folder}/${name}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

install_configured("${APP_ID}.desktop.in" "${SHARE_DIR}/applications")
install_configured("kelmoran.6.in" "${MAN_DIR}/man6")
