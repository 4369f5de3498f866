# The browser build's libraries, under the names the desktop build gives them, so engine/ and
# game/ link them as they are. web/build-deps.sh builds them (static, no .pc files) into
# VELLORA_WEB_DEPS; RapidJSON is headers only and comes from Debian's package.
set(VELLORA_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "Prefix of the libraries web/build-deps.sh built")
if(NOT EXISTS "${VELLORA_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "No SDL2 for the browser under ${VELLORA_WEB_DEPS}: run web/build-deps.sh (scripts/web does)")
endif()

function(vellora_web_library name)
  set(libs "")
  foreach(lib IN LISTS ARGN)
    list(APPEND libs "${VELLORA_WEB_DEPS}/lib/${lib}")
  endforeach()
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${VELLORA_WEB_DEPS}/include/SDL2;${VELLORA_WEB_DEPS}/include"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()
# The order is the link order: each library before the ones it uses.
vellora_web_library(SDL2_IMAGE libSDL2_image.a libpng16.a libz.a)
vellora_web_library(SDL2_TTF libSDL2_ttf.a libharfbuzz.a libfreetype.a libz.a)
vellora_web_library(SDL2_MIXER libSDL2_mixer.a)
vellora_web_library(SDL2 libSDL2.a)
target_link_libraries(PkgConfig::SDL2_IMAGE INTERFACE PkgConfig::SDL2)
target_link_libraries(PkgConfig::SDL2_TTF INTERFACE PkgConfig::SDL2)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE PkgConfig::SDL2)

# RapidJSON's headers only: the machine's /usr/include must not reach the WebAssembly build.
set(RAPIDJSON_INCLUDE_DIRS "${CMAKE_BINARY_DIR}/rapidjson-include")
if(NOT EXISTS /usr/include/rapidjson/document.h)
  message(FATAL_ERROR "RapidJSON not found (Debian package rapidjson-dev)")
endif()
file(MAKE_DIRECTORY "${RAPIDJSON_INCLUDE_DIRS}")
file(COPY /usr/include/rapidjson DESTINATION "${RAPIDJSON_INCLUDE_DIRS}")

# RapidJSON's headers are a system library's, as on the desktop, where its warnings stay quiet too.
add_compile_options(-isystem "${RAPIDJSON_INCLUDE_DIRS}")
# Clang 14 warns at every comparison of RapidJSON's member iterators (their operators predate
# C++20's reversed candidates); gcc, which the first CI stage holds to warnings as errors, does not.
add_compile_options(-Wno-ambiguous-reversed-operator)
# Debian's emscripten runs its JavaScript tools with Debian's node modules (acorn).
set(CMAKE_C_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# What libc++ 13 and the browser need of every source.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
