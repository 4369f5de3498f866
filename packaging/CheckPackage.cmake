# Makes the Debian package as the README says (cpack -G DEB) and checks what it holds, what it
# depends on, that the program in it runs and that lintian finds no error and no warning.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -DVERSION=1.0 -DLINTIAN=lintian -P CheckPackage.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake -G DEB -B ${WORK} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs ${WORK}/vellora_*.deb)
if(NOT rc EQUAL 0 OR NOT debs)
  message(FATAL_ERROR "cpack -G DEB made no vellora_*.deb (${rc}):\n${out}")
endif()
list(GET debs 0 deb)

execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE files RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot list ${deb}")
endif()
set(missing)
foreach(path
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
    "./usr/share/icons/hicolor/512x512/apps/vellora.png"
    "./usr/share/vellora/Resources/paths.json"
    "./usr/share/vellora/Resources/HD/"
    "./usr/share/vellora/Resources/fonts/default.ttf -> ../../../fonts/truetype/comfortaa/Comfortaa-Regular.ttf"
    "./usr/share/vellora/Resources/fonts/russian.ttf -> ../../../fonts/truetype/comfortaa/Comfortaa-Regular.ttf"
    "./usr/share/vellora/Resources/fonts/chinese_japanese.ttf -> ../../../fonts/truetype/wqy/wqy-microhei.ttc")
  string(FIND "${files}" " ${path}" at)
  if(at EQUAL -1)
    list(APPEND missing "${path}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${deb} lacks:\n  ${missing}\nIt holds:\n${files}")
endif()

execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends)
foreach(package libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 fonts-comfortaa fonts-wqy-microhei)
  string(FIND "${depends}" "${package}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${deb} does not depend on ${package}: ${depends}")
  endif()
endforeach()
if(files MATCHES " ./usr/bin/")
  message(FATAL_ERROR "${deb} puts something in /usr/bin; a game's program goes in /usr/games:\n${files}")
endif()

# What is inside: the program answers --version, the man page tells of its files and
# environment, the changelog is of this version.
set(root ${WORK}/root)
execute_process(COMMAND dpkg-deb -x ${deb} ${root} RESULT_VARIABLE rc)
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
execute_process(COMMAND gzip -dc ${root}/usr/share/doc/vellora/changelog.gz OUTPUT_VARIABLE changelog)
if(NOT changelog MATCHES "^vellora \\(${VERSION}\\) ")
  message(FATAL_ERROR "the changelog's last entry is not of version ${VERSION}:\n${changelog}")
endif()

# Lintian, as a Debian packager would run it; its notes of lesser weight are shown, not failed.
if(NOT LINTIAN)
  message(STATUS "${deb}: every file in place (a sanitizer build: no lintian)")
  return()
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning -I --pedantic ${deb} RESULT_VARIABLE rc OUTPUT_VARIABLE said
                ERROR_VARIABLE said)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian finds fault with ${deb}:\n${said}")
endif()
message(STATUS "lintian: no error and no warning${said}")
message(STATUS "${deb}: every file in place; depends on ${depends}")
