# Run by cpack before it packs: strips the program as Debian's own tools do, the symbols and
# the .comment and .note sections a package has no use for.
# Every file named vellora, wherever the packages' folders put it; the program is the one in games/.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/vellora")
list(FILTER programs INCLUDE REGEX "/games/vellora$")
if(NOT programs)
  message(FATAL_ERROR "strip-package: no games/vellora under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded ${program}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip-package: cannot strip ${program}")
  endif()
endforeach()
