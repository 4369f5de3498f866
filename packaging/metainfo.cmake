# Makes the AppStream metainfo from its template. The homepage is a setting of the build
# (VELLORA_HOMEPAGE): when it is set, the metainfo names it and the screenshots published
# under it (HOMEPAGE/screenshots/NAME, made by scripts/screenshots into packaging/screenshots/);
# when it is not, neither is named, so no address points at a page that does not exist.
#   cmake -DTEMPLATE=...xml.in -DOUT=...xml -DVERSION=1.0 -DHOMEPAGE=https://... -DSHOTS=dir -P metainfo.cmake
cmake_minimum_required(VERSION 3.22) # @NAME@ in a quoted argument is then plain text
set(screenshots "first-level.png|The first level: one dot, one target"
                "main-menu.png|The main menu with its season pages, played from the keyboard"
                "pause-bar.png|A level with its pause bar open")
set(block "")
if(HOMEPAGE)
  # Only a plain web address goes into the XML.
  if(NOT HOMEPAGE MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/-]*)?$")
    message(FATAL_ERROR "VELLORA_HOMEPAGE '${HOMEPAGE}' is not a plain http(s) address")
  endif()
  string(REGEX REPLACE "/+$" "" HOMEPAGE "${HOMEPAGE}")
  string(APPEND block "  <url type=\"homepage\">${HOMEPAGE}</url>\n  <screenshots>\n")
  set(first TRUE)
  foreach(shot IN LISTS screenshots)
    string(REPLACE "|" ";" shot "${shot}")
    list(GET shot 0 name)
    list(GET shot 1 caption)
    if(SHOTS AND NOT EXISTS "${SHOTS}/${name}")
      message(FATAL_ERROR "${SHOTS}/${name} is missing: scripts/screenshots makes it")
    endif()
    if(first)
      string(APPEND block "    <screenshot type=\"default\">\n")
      set(first FALSE)
    else()
      string(APPEND block "    <screenshot>\n")
    endif()
    string(APPEND block "      <caption>${caption}</caption>\n"
                        "      <image>${HOMEPAGE}/screenshots/${name}</image>\n    </screenshot>\n")
  endforeach()
  string(APPEND block "  </screenshots>\n")
endif()
file(READ ${TEMPLATE} text)
string(REPLACE "@HOMEPAGE_AND_SCREENSHOTS@" "${block}" text "${text}")
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
file(WRITE ${OUT} "${text}")
