# Images (PNG/JPEG/GIF), drawing, attributed text, link detection, text layout, dates.
set(UI_MEDIA_SOURCES ${UI_MEDIA_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/image_codec.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gif_decoder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image_source.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/graphics_context.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cairo_drawing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/icon_font.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image_renderer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/view_drawing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/picture_signature.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text_measurer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/attributed_string.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/regular_expression.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/data_detector.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text_layout.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/date_formatter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/html_importer.cpp)
pkg_check_modules(LUMORA_UI_MEDIA REQUIRED IMPORTED_TARGET libpng libjpeg libgif icu-uc icu-i18n libxml-2.0 cairo pangocairo)
list(APPEND UI_SYSTEM_DEPS PkgConfig::LUMORA_UI_MEDIA)
