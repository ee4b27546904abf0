# Controllers, navigation, tab bar, presentation, alerts, windows, application, storyboards,
# device and screen.
set(UI_CONTROLLER_SOURCES ${UI_CONTROLLER_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/view_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sheet_presentation_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/navigation_item.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/navigation_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tab_bar_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/alert_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/activity_view_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/safari_view_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image_picker_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/store_review_controller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/audio_services.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/application.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/storyboard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/controller_hierarchy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pasteboard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/haptics.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/device.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/screen.cpp
)
