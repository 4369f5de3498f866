# Lintian on the packages package.files made, as a Debian packager would run it: no error and
# no warning; its notes of lesser weight are shown, not failed.
#   cmake -DWORK=<package.files' scratch folder> -DLINTIAN=lintian -P LintPackage.cmake
file(GLOB debs ${WORK}/vellora_*.deb ${WORK}/vellora-data_*.deb ${WORK}/vellora-server_*.deb)
if(NOT debs)
  message(FATAL_ERROR "no packages in ${WORK}: package.files makes them")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning -I --pedantic ${debs} RESULT_VARIABLE rc
                OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian finds fault with ${debs}:\n${said}")
endif()
message(STATUS "lintian: no error and no warning\n${said}")
