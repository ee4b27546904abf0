#pragma once
// A small TextKit: a text container (size, line-fragment padding, maximum lines, line-break
// mode), a text storage and a layout manager that lays the text out with the model's fixed
// metrics (TextMeasurer) and answers which character lies at a point. Wrapping modes break at
// the last blank that fits (word) or at any character (char); the other modes wrap the same way
// and only limit the lines. Lines beyond the maximum or below the container are not laid out.
// Main thread (like the views that use it).
#include <memory>
#include <vector>

#include "platform/ui/attributed_string.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paragraph_style.h"

namespace ui {

class TextContainer {
 public:
  explicit TextContainer(Size size = {}) : size(size) {}
  Size size;  // a width or height of 0 or less does not limit
  double lineFragmentPadding = 5;
  int maximumNumberOfLines = 0;  // 0: no limit
  LineBreakMode lineBreakMode = LineBreakMode::ByWordWrapping;
};

class TextStorage : public MutableAttributedString {
 public:
  using MutableAttributedString::MutableAttributedString;
  explicit TextStorage(const AttributedString& text) : MutableAttributedString(text) {}
};

class LayoutManager {
 public:
  struct Line {
    TextRange range;          // characters laid out on the line (its line break included)
    Rect rect;                // the line fragment's used rectangle
    std::vector<double> xs;   // left edge of each character of `range`
    std::vector<double> widths;
  };

  void addTextContainer(std::shared_ptr<TextContainer> container) { container_ = std::move(container); }
  void setTextStorage(std::shared_ptr<TextStorage> storage) { storage_ = std::move(storage); }

  const std::vector<Line>& lines() const;
  Rect usedRect() const;
  // characterIndex(for:in:fractionOfDistanceBetweenInsertionPoints:): the character under the
  // point, or the nearest one on the nearest line. 0 when nothing is laid out.
  size_t characterIndex(Point point) const;

 private:
  void layout() const;
  std::shared_ptr<TextContainer> container_;
  std::shared_ptr<TextStorage> storage_;
  mutable std::vector<Line> lines_;
};

}  // namespace ui
