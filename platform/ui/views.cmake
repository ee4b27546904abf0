# Geometry, colours, fonts, layers, paths, views, animation, gestures, controls and lists.
set(UI_VIEW_SOURCES ${UI_VIEW_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/color.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/font.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bezier_path.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/layer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/animation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/layout_constraint.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/layout_engine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gesture_recognizer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/control.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/label.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/button.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text_field.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/slider.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/switch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/progress_view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/activity_indicator_view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/scroll_view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/stack_view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/list_cell.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/table_view_cell.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/table_view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/collection_view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/touch_dispatch.cpp
)
