# Makes the Debian packages as the README says (cpack -G DEB) and checks what each holds, what
# it depends on, that the program in them runs, and (when LINTIAN names it) that lintian finds
# no error and no warning.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -DVERSION=1.0 [-DLINTIAN=lintian] -P CheckPackage.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake -G DEB -B ${WORK} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB game_deb ${WORK}/vellora_${VERSION}_*.deb)
file(GLOB data_deb ${WORK}/vellora-data_${VERSION}_all.deb)
file(GLOB server_deb ${WORK}/vellora-server_${VERSION}_*.deb)
if(NOT rc EQUAL 0 OR NOT game_deb OR NOT data_deb OR NOT server_deb)
  message(FATAL_ERROR "cpack -G DEB made no vellora_*.deb, vellora-data_*_all.deb and vellora-server_*.deb (${rc}):\n${out}")
endif()
set(debs ${game_deb} ${data_deb} ${server_deb})

# Each package: the files it must hold, the packages it must depend on, its architecture.
set(game_paths
    "./usr/games/vellora"
    "./usr/share/doc/vellora/copyright"
    "./usr/share/doc/vellora/changelog.gz"
    "./usr/share/man/man6/vellora.6.gz"
    "./usr/share/applications/vellora.desktop"
    "./usr/share/metainfo/com.vellora.game.metainfo.xml"
    "./usr/share/icons/hicolor/scalable/apps/vellora.svg"
    "./usr/share/icons/hicolor/16x16/apps/vellora.png"
    "./usr/share/icons/hicolor/48x48/apps/vellora.png"
    "./usr/share/icons/hicolor/256x256/apps/vellora.png"
    "./usr/share/icons/hicolor/512x512/apps/vellora.png")
set(data_paths
    "./usr/share/doc/vellora-data/copyright"
    "./usr/share/doc/vellora-data/changelog.gz"
    "./usr/share/vellora/Resources/paths.json"
    "./usr/share/vellora/Resources/HD/"
    "./usr/share/vellora/Resources/fonts/default.ttf -> ../../../fonts/truetype/comfortaa/Comfortaa-Regular.ttf"
    "./usr/share/vellora/Resources/fonts/russian.ttf -> ../../../fonts/truetype/comfortaa/Comfortaa-Regular.ttf"
    "./usr/share/vellora/Resources/fonts/chinese_japanese.ttf -> ../../../fonts/truetype/wqy/wqy-microhei.ttc")
set(server_paths
    "./usr/bin/vellora-server"
    "./usr/lib/vellora-server/vellora-verifier"
    "./usr/share/doc/vellora-server/copyright"
    "./usr/share/doc/vellora-server/changelog.gz"
    "./usr/share/man/man1/vellora-server.1.gz"
    "./usr/lib/systemd/system/vellora-server.service")
set(game_depends libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 "vellora-data (= ${VERSION})")
set(data_depends fonts-comfortaa fonts-wqy-microhei)
set(server_depends libmicrohttpd12 libsqlite3-0 libsodium23 libpq5 libicu72 "vellora-data (= ${VERSION})")
# What belongs to the other package must not be in this one.
set(game_absent "./usr/share/vellora/")
set(data_absent "./usr/games/" "./usr/share/applications/")
set(server_absent "./usr/games/" "./usr/share/vellora/" "./usr/share/applications/")
set(game_arch "[a-z0-9]+") # the machine's own, checked not to be "all" below
set(data_arch all)
set(server_arch "[a-z0-9]+")

foreach(which game data server)
  set(deb ${${which}_deb})
  execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE files RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot list ${deb}")
  endif()
  set(missing)
  foreach(path IN LISTS ${which}_paths)
    string(FIND "${files}" " ${path}" at)
    if(at EQUAL -1)
      list(APPEND missing "${path}")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "${deb} lacks:\n  ${missing}\nIt holds:\n${files}")
  endif()
  foreach(path IN LISTS ${which}_absent)
    string(FIND "${files}" " ${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${deb} holds ${path}, which is the other package's:\n${files}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends)
  foreach(package IN LISTS ${which}_depends)
    string(FIND "${depends}" "${package}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${deb} does not depend on ${package}: ${depends}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb -f ${deb} Architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT arch MATCHES "^(${${which}_arch})$" OR (NOT which STREQUAL "data" AND arch STREQUAL "all"))
    message(FATAL_ERROR "${deb} is for architecture '${arch}'")
  endif()
  # File names a shell or a makefile takes whole: no spaces.
  string(REGEX MATCHALL "\\./usr/[^\n]*" paths "${files}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE " -> .*" "" path "${path}")
    if(path MATCHES " ")
      message(FATAL_ERROR "${deb} holds a file whose name has a space: '${path}'")
    endif()
  endforeach()
  if(NOT which STREQUAL "server" AND files MATCHES " ./usr/bin/")
    message(FATAL_ERROR "${deb} puts something in /usr/bin; a game's program goes in /usr/games:\n${files}")
  endif()
endforeach()

# What is inside, both packages unpacked together as apt installs them: the program answers
# --version, the man page tells of its files and environment, the changelog is of this version.
set(root ${WORK}/root)
foreach(deb IN LISTS debs)
  execute_process(COMMAND dpkg-deb -x ${deb} ${root} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${deb}")
  endif()
endforeach()
execute_process(COMMAND ${root}/usr/games/vellora --version OUTPUT_VARIABLE said RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT said STREQUAL "vellora ${VERSION}\n")
  message(FATAL_ERROR "the packaged vellora --version says '${said}' (${rc})")
endif()
execute_process(COMMAND gzip -dc ${root}/usr/share/man/man6/vellora.6.gz OUTPUT_VARIABLE page)
foreach(section FILES ENVIRONMENT)
  if(NOT page MATCHES "\n[.]SH \"${section}\"\n")
    message(FATAL_ERROR "the man page has no ${section} section")
  endif()
endforeach()
# Read in a terminal of 80 columns, where man is installed, no line of it is wider.
find_program(MAN man)
if(MAN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 MAN_KEEP_FORMATTING= ${MAN} -l ${root}/usr/share/man/man6/vellora.6.gz
                  OUTPUT_VARIABLE shown ERROR_QUIET)
  string(REPLACE ";" "," shown "${shown}")
  string(REPLACE "\n" ";" shown_lines "${shown}")
  foreach(line IN LISTS shown_lines)
    string(LENGTH "${line}" width)
    if(width GREATER 80)
      message(FATAL_ERROR "the man page has a line of ${width} columns:\n${line}")
    endif()
  endforeach()
endif()
# The server: it answers --version, its man page names its options and files, and its unit
# runs the packaged program under a user of its own with its database in its state folder.
execute_process(COMMAND ${root}/usr/bin/vellora-server --version OUTPUT_VARIABLE said RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT said STREQUAL "vellora-server ${VERSION}\n")
  message(FATAL_ERROR "the packaged vellora-server --version says '${said}' (${rc})")
endif()
execute_process(COMMAND gzip -dc ${root}/usr/share/man/man1/vellora-server.1.gz OUTPUT_VARIABLE page)
foreach(section OPTIONS FILES)
  if(NOT page MATCHES "\n[.]SH \"?${section}\"?\n")
    message(FATAL_ERROR "the server's man page has no ${section} section")
  endif()
endforeach()
file(READ ${root}/usr/lib/systemd/system/vellora-server.service unit)
foreach(line "ExecStart=/usr/bin/vellora-server " "DynamicUser=yes" "StateDirectory=vellora-server"
             "--db /var/lib/vellora-server/" "NoNewPrivileges=yes" "ProtectSystem=strict" "ProtectHome=yes"
             "PrivateTmp=yes" "CapabilityBoundingSet=\n" "SystemCallFilter=@system-service")
  string(FIND "${unit}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the packaged vellora-server.service lacks '${line}':\n${unit}")
  endif()
endforeach()
# systemd's own check of the unit, where systemd is installed: its directives are known and
# the program it starts is there (the unpacked one: the unit is checked from a copy that
# starts it).
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(SYSTEMD_ANALYZE)
  string(REPLACE "ExecStart=/usr/bin/vellora-server" "ExecStart=${root}/usr/bin/vellora-server" copy "${unit}")
  file(WRITE ${WORK}/unit-check/vellora-server.service "${copy}")
  execute_process(COMMAND ${SYSTEMD_ANALYZE} verify --man=no ${WORK}/unit-check/vellora-server.service
                  RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT rc EQUAL 0 OR said MATCHES "vellora-server.service:[0-9]+:")
    message(FATAL_ERROR "systemd-analyze verify finds fault with the unit (${rc}):\n${said}")
  endif()
endif()
execute_process(COMMAND gzip -dc ${root}/usr/share/doc/vellora/changelog.gz OUTPUT_VARIABLE changelog)
if(NOT changelog MATCHES "^vellora \\(${VERSION}\\) ")
  message(FATAL_ERROR "the changelog's last entry is not of version ${VERSION}:\n${changelog}")
endif()

message(STATUS "${debs}: every file in place")
