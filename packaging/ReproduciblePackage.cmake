# Builds the packages twice, from two copies of the sources in two folders of different names
# and depths, each in a build folder of its own, and compares them byte for byte: a package
# that carries a folder's name, a build time or anything else of the machine's moment differs.
#   cmake -DSOURCE=<sources> -DWORK=<scratch folder> -DVERSION=1.0 -DJOBS=4 -DGENERATOR=... -P ReproduciblePackage.cmake
file(REMOVE_RECURSE ${WORK})
set(places ${WORK}/one/vellora ${WORK}/second-place/deeper/sources)

# The sources as they stand, without build folders or the repository itself. The packages'
# date is left to the build (SOURCE_DATE_EPOCH, else the last commit's time).
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/*)
list(FILTER entries EXCLUDE REGEX "^(build.*|\\.git)$")

set(made)
foreach(place IN LISTS places)
  foreach(entry IN LISTS entries)
    file(COPY ${SOURCE}/${entry} DESTINATION ${place})
  endforeach()
  set(build ${place}-build)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${place} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                          -DVELLORA_TESTS=OFF RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot configure the copy in ${place}:\n${out}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -j${JOBS} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot build the copy in ${place}:\n${out}")
  endif()
  execute_process(COMMAND cpack -G DEB -B ${build}/packages WORKING_DIRECTORY ${build} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(GLOB debs RELATIVE ${build}/packages ${build}/packages/*.deb)
  list(LENGTH debs count)
  if(NOT rc EQUAL 0 OR NOT count EQUAL 3)
    message(FATAL_ERROR "cpack in ${build} made '${debs}' (${rc}):\n${out}")
  endif()
  list(APPEND made ${build}/packages)
endforeach()

list(GET made 0 first)
list(GET made 1 second)
set(differ)
foreach(deb IN LISTS debs)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/${deb} ${second}/${deb} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    # Which files differ, for the message.
    foreach(at ${first} ${second})
      file(MAKE_DIRECTORY ${at}/unpacked)
      execute_process(COMMAND dpkg-deb -R ${at}/${deb} ${at}/unpacked/${deb})
    endforeach()
    execute_process(COMMAND diff -rq ${first}/unpacked/${deb} ${second}/unpacked/${deb} OUTPUT_VARIABLE which)
    string(APPEND differ "${deb} differs between the two builds:\n${which}")
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "${differ}")
endif()
message(STATUS "${debs}: the same bytes from ${places}")
