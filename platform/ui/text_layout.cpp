/*
 * Lays the text storage out in lines inside the text container, recomputed on each query: lines,
 * usedRect and characterIndex each call layout first, which rebuilds the lines_ cache. Each UTF-16
 * unit is measured with its own font; a line ends at a newline or when the next unit would pass
 * the width, at the last space unless wrapping by character. Lines stack downward by their tallest
 * unit and shift for alignment, and each keeps per-unit x positions and widths that characterIndex
 * uses to hit-test.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/text_measurer.h"

namespace ui {

const std::vector<LayoutManager::Line>& LayoutManager::lines() const {
  layout();
  return lines_;
}

void LayoutManager::layout() const {
  lines_.clear();
  if (!storage_ || !container_ || storage_->length() == 0) return;
  const std::u16string& text = storage_->utf16();
  const TextContainer& c = *container_;
  const double padding = c.lineFragmentPadding;
  // A width of 0 or less means no limit; otherwise padding comes off both sides, so width 100 with
  // padding 5 leaves 90.
  const double available = c.size.width > 0 ? std::max(0.0, c.size.width - 2 * padding)
                                            : std::numeric_limits<double>::infinity();
  const bool charWrap = c.lineBreakMode == LineBreakMode::ByCharWrapping;

  // Per-character advance and line height from each character's own font.
  std::vector<double> adv(text.size()), height(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const Font font = storage_->attributes(i).font.value_or(TextMeasurer::defaultFont());
    adv[i] = TextMeasurer::advances(text.substr(i, 1), font)[0];
    // The second unit of a surrogate pair gets no advance, so the pair adds only its first unit's
    // advance.
    if (i > 0 && text[i] >= 0xDC00 && text[i] <= 0xDFFF && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) adv[i] = 0;
    height[i] = TextMeasurer::lineHeight(font);
  }

  double y = 0;
  size_t start = 0;
  while (start < text.size()) {
    // A maximum of 0 or less means no line limit.
    if (c.maximumNumberOfLines > 0 && static_cast<int>(lines_.size()) >= c.maximumNumberOfLines) break;
    size_t end = start;  // exclusive
    double width = 0;
    size_t lastBlank = std::string::npos;
    bool hardBreak = false;
    while (end < text.size()) {
      if (text[end] == u'\n') {
        ++end;
        hardBreak = true;
        break;
      }
      // The end > start test puts at least one unit on each line, even one wider than the space,
      // so the loop always advances.
      if (width + adv[end] > available && end > start) {
        // Breaks after the last space, which stays on this line: if "ab c" fits but "d" of "ab cd"
        // does not, the lines are "ab " and "cd". With no space, the break falls before the
        // overflowing unit.
        if (!charWrap && lastBlank != std::string::npos && lastBlank >= start) end = lastBlank + 1;
        break;
      }
      if (text[end] == u' ') lastBlank = end;
      width += adv[end];
      ++end;
    }
    (void)hardBreak;
    Line line;
    line.range = {start, end - start};
    double lineHeight = 0, used = 0;
    for (size_t i = start; i < end; ++i) {
      lineHeight = std::max(lineHeight, height[i]);
      // A newline counts toward the height but not the width; spaces count toward both.
      if (text[i] != u'\n') used += adv[i];
    }
    // A line starting at or below the container's height ends the layout; one starting above it
    // but running past is kept.
    if (c.size.height > 0 && y >= c.size.height) break;
    const auto style = storage_->attributes(start).paragraphStyle;
    // Alignment comes from the line's first unit; only Center and Right move the line. Example: 90
    // available, 30 used, centered gives x = 5 + 30 = 35.
    const TextAlignment align = style ? style->alignment : TextAlignment::Natural;
    double x = padding;
    if (std::isfinite(available)) {
      if (align == TextAlignment::Center) x += (available - used) / 2;
      if (align == TextAlignment::Right) x += available - used;
    }
    line.rect = Rect(x, y, used, lineHeight);
    double cx = x;
    for (size_t i = start; i < end; ++i) {
      line.xs.push_back(cx);
      line.widths.push_back(text[i] == u'\n' ? 0 : adv[i]);
      cx += line.widths.back();
    }
    lines_.push_back(std::move(line));
    y += lineHeight;
    start = end;
  }
}

Rect LayoutManager::usedRect() const {
  layout();
  Rect r;
  bool first = true;
  for (const auto& l : lines_) {
    r = first ? l.rect : r.unionWith(l.rect);
    first = false;
  }
  return r;
}

size_t LayoutManager::characterIndex(Point p) const {
  layout();
  // No text yields index 0.
  if (lines_.empty()) return 0;
  const Line* line = &lines_.back();
  for (const auto& l : lines_) {
    // The first line whose bottom is below the point; a point under every line falls to the last
    // line.
    if (p.y < l.rect.origin.y + l.rect.size.height) {
      line = &l;
      break;
    }
  }
  // Characters that take room on the line; a line break alone stands for an empty line.
  size_t best = line->range.location;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < line->xs.size(); ++k) {
    // Zero-width units (newlines, second halves of surrogate pairs) are never chosen.
    if (line->widths[k] <= 0) continue;
    const double left = line->xs[k], right = left + line->widths[k];
    // Distance is 0 inside a unit, and the strict < below keeps the earlier unit on ties.
    const double d = p.x < left ? left - p.x : (p.x >= right ? p.x - right : 0);
    if (d < bestDistance) {
      bestDistance = d;
      best = line->range.location + k;
    }
  }
  return best;
}

}  // namespace ui
