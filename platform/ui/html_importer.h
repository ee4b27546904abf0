#pragma once
// The HTML document reader of attributed text (NSAttributedString with the HTML document type),
// on libxml2's HTML parser. It never touches the network or the disk: no external entity, style
// sheet or image is loaded. Supported: text with blanks collapsed, line and paragraph breaks
// (br, p, div, li, headings, tr), links (a href → link attribute, an address when it forms one),
// bold (b, strong, headings); script, style and head content is skipped. Text gets the default
// 12-point font and black unless bold. Any thread.
#include <optional>

#include "platform/core/error.h"
#include "platform/ui/attributed_string.h"
#include "platform/ui/image_codec.h"

namespace ui {

class HtmlImporter {
 public:
  // Nothing (and `error` set) when the bytes do not make a document.
  static std::optional<AttributedString> import(const Bytes& utf8Html, core::Error* error = nullptr);
};

}  // namespace ui
