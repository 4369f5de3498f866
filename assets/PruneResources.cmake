# Removes from Resources/ every file the build no longer makes (a sound renamed, a picture
# dropped), so that a folder built before the change does not carry it into the package or
# the browser's bundle. DIR: the Resources folder; KEEP: a file listing what the build makes,
# one path a line.
cmake_minimum_required(VERSION 3.16)
file(STRINGS "${KEEP}" keep)
file(GLOB_RECURSE present LIST_DIRECTORIES false "${DIR}/*")
foreach(f IN LISTS present)
  if(NOT f IN_LIST keep)
    message(STATUS "Removing ${f}: the build no longer makes it")
    file(REMOVE "${f}")
  endif()
endforeach()
