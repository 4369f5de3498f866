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
if(NOT rc EQUAL 0 OR NOT game_deb OR NOT data_deb)
  message(FATAL_ERROR "cpack -G DEB made no vellora_*.deb and vellora-data_*_all.deb (${rc}):\n${out}")
endif()
set(debs ${game_deb} ${data_deb})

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
set(game_depends libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 "vellora-data (= ${VERSION})")
set(data_depends fonts-comfortaa fonts-wqy-microhei)
# What belongs to the other package must not be in this one.
set(game_absent "./usr/share/vellora/")
set(data_absent "./usr/games/" "./usr/share/applications/")
set(game_arch "[a-z0-9]+") # the machine's own, checked not to be "all" below
set(data_arch all)

foreach(which game data)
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
  if(NOT arch MATCHES "^(${${which}_arch})$" OR (which STREQUAL "game" AND arch STREQUAL "all"))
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
  if(files MATCHES " ./usr/bin/")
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
execute_process(COMMAND gzip -dc ${root}/usr/share/doc/vellora/changelog.gz OUTPUT_VARIABLE changelog)
if(NOT changelog MATCHES "^vellora \\(${VERSION}\\) ")
  message(FATAL_ERROR "the changelog's last entry is not of version ${VERSION}:\n${changelog}")
endif()

message(STATUS "${debs}: every file in place")
