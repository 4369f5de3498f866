# The metainfo with a homepage and without one: each passes appstreamcli, the one without
# names no address, the one with names the screenshots that packaging/screenshots/ holds.
#   cmake -DAPPSTREAMCLI=... -DPKG=packaging -DWORK=dir -DVERSION=1.0 -P CheckMetainfo.cmake
file(MAKE_DIRECTORY ${WORK})
foreach(homepage "" "https://vellora.example.org/")
  set(out ${WORK}/com.vellora.game.metainfo.xml)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PKG}/com.vellora.game.metainfo.xml.in -DOUT=${out}
                          -DVERSION=${VERSION} -DHOMEPAGE=${homepage} -DSHOTS=${PKG}/screenshots -P ${PKG}/metainfo.cmake
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "metainfo with homepage '${homepage}': ${err}")
  endif()
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${out} RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli refuses the metainfo with homepage '${homepage}':\n${said}")
  endif()
  file(READ ${out} text)
  if(homepage STREQUAL "")
    if(text MATCHES "<url|<screenshot|https?://")
      message(FATAL_ERROR "without a homepage the metainfo still names an address:\n${text}")
    endif()
  else()
    string(REGEX MATCHALL "<image>[^<]*</image>" images "${text}")
    list(LENGTH images count)
    if(count LESS 1 OR NOT text MATCHES "<url type=\"homepage\">https://vellora.example.org</url>")
      message(FATAL_ERROR "the homepage or its screenshots are missing:\n${text}")
    endif()
    foreach(image IN LISTS images)
      if(NOT image MATCHES "<image>https://vellora.example.org/screenshots/([a-z-]+[.]png)</image>")
        message(FATAL_ERROR "screenshot not under the homepage: ${image}")
      endif()
    endforeach()
  endif()
endforeach()
# A homepage that is not a plain address is refused rather than written into the XML.
execute_process(COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PKG}/com.vellora.game.metainfo.xml.in -DOUT=${WORK}/bad.xml
                        "-DHOMEPAGE=https://x.org/\"><script>" -P ${PKG}/metainfo.cmake
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "a homepage with markup in it was taken")
endif()
message(STATUS "metainfo: valid with and without a homepage")
