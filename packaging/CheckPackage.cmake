# Makes the Debian package as the README says (cpack -G DEB) and checks what it holds and
# what it depends on.   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -P CheckPackage.cmake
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
    "./usr/bin/vellora"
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
    "./usr/share/vellora/Resources/fonts/default.ttf -> /usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"
    "./usr/share/vellora/Resources/fonts/chinese_japanese.ttf -> /usr/share/fonts/truetype/wqy/wqy-microhei.ttc")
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
message(STATUS "${deb}: every file in place; depends on ${depends}")
