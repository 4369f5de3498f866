# add_replay_tests(PREFIX prefix PROGRAM program WORK folder LABELS labels TIMEOUT seconds)
# Adds a test for every solution under this folder: PREFIX.NNN.win must complete the level at
# play index NNN, at the screen size its header names. The solutions at 1280x720 stand here,
# those of the other screen shapes in a folder named by their size (PREFIX.1024x768.NNN.win
# for 1024x768/NNN.txt). Its twin PREFIX...early, the last tap moved out of its window, must
# lose because the level was not won (the solver tried that frame and it did not), which shows
# the check can fail. A won replay's dump must be the one digests.txt names, in every build.
set(VELLORA_REPLAYS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(add_replay_tests)
  cmake_parse_arguments(R "" "PREFIX;PROGRAM;WORK;TIMEOUT" "LABELS" ${ARGN})
  file(GLOB replays CONFIGURE_DEPENDS ${VELLORA_REPLAYS_DIR}/[0-9][0-9][0-9].txt
       ${VELLORA_REPLAYS_DIR}/[0-9]*x[0-9]*/[0-9][0-9][0-9].txt)
  foreach(replay ${replays})
    get_filename_component(name ${replay} NAME_WE)
    get_filename_component(folder ${replay} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    if(folder MATCHES "^[0-9]+x[0-9]+$")
      set(name ${folder}.${name})
    endif()
    foreach(mode win early)
      set(test ${R_PREFIX}.${name}.${mode})
      add_test(NAME ${test}
               COMMAND ${CMAKE_COMMAND} -DVELLORA=${R_PROGRAM} -DREPLAY=${replay} -DMODE=${mode}
                       -DWORK=${R_WORK}/${name}.${mode} -DDIGESTS=${VELLORA_REPLAYS_DIR}/digests.txt
                       -P ${VELLORA_REPLAYS_DIR}/CheckReplay.cmake)
      set_tests_properties(${test} PROPERTIES LABELS "${R_LABELS}" TIMEOUT ${R_TIMEOUT})
      if(mode STREQUAL early)
        set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "replay not won: ")
      endif()
    endforeach()
  endforeach()
endfunction()
