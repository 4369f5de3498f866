# Run by cpack before it packs: strips the program as Debian's own tools do, the symbols and
# the .comment and .note sections a package has no use for.
# Every file named vellora, vellora-server or vellora-verifier, wherever the packages' folders
# put them: the game is the one in games/, the server the one in bin/, its worker in lib/.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/vellora" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/vellora-server"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/vellora-verifier")
list(FILTER programs INCLUDE REGEX "/(games/vellora|bin/vellora-server|lib/vellora-server/vellora-verifier)$")
foreach(wanted "games/vellora" "bin/vellora-server" "lib/vellora-server/vellora-verifier")
  set(found ${programs})
  list(FILTER found INCLUDE REGEX "/${wanted}$")
  if(NOT found)
    message(FATAL_ERROR "strip-package: no ${wanted} under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  endif()
endforeach()
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded ${program}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip-package: cannot strip ${program}")
  endif()
endforeach()
