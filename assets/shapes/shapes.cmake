# Shapes: assets/shapes/*.shape -> Resources/paths.json, and a contact sheet of every shape
# (build/shapes-sheet.png) to look them over together.
# One source per shape, named <shape>.shape; its commands are described in tools/shapes/ShapeSource.h.
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/shapes ${CMAKE_BINARY_DIR}/tools/shapes)
file(GLOB SHAPE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.shape)
list(SORT SHAPE_SOURCES)
set(SHAPES_SHEET_SVG ${CMAKE_BINARY_DIR}/shapes-sheet.svg)
set(SHAPES_SHEET_PNG ${CMAKE_BINARY_DIR}/shapes-sheet.png)
add_custom_command(
  OUTPUT ${RESOURCES_DIR}/paths.json ${SHAPES_SHEET_SVG}
  COMMAND $<TARGET_FILE:shapetool> ${RESOURCES_DIR}/paths.json ${SHAPES_SHEET_SVG} ${SHAPE_SOURCES}
  DEPENDS shapetool ${SHAPE_SOURCES}
  COMMENT "Sampling shapes into paths.json"
  VERBATIM)
add_custom_command(
  OUTPUT ${SHAPES_SHEET_PNG}
  COMMAND ${RSVG_CONVERT} -o ${SHAPES_SHEET_PNG} ${SHAPES_SHEET_SVG}
  DEPENDS ${SHAPES_SHEET_SVG}
  COMMENT "Drawing the shapes' contact sheet"
  VERBATIM)
list(APPEND RESOURCE_OUTPUTS ${RESOURCES_DIR}/paths.json ${SHAPES_SHEET_PNG})
