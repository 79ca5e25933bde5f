// The railroad diagram of a pattern: its syntax tree drawn as SVG, fitted to
// the width available.
//
//   tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, u"a+b", u"");
//   RailroadDiagram diagram = LayoutRailroad(parsed.root, {.width = 600});
//   // diagram.svg: "<svg xmlns=… class=\"rr\" width=… height=… viewBox=…>…</svg>"
//
// A track runs from a start stop on the left to an end stop on the right
// through the pieces of node_layout.h. Elements carry classes for the page's
// style sheet: rr-track (one path, first, holding every plain track; each
// loop a path of its own with rr-track rr-loop, and rr-lazy), rr-stop, rr-part rr-{literal,
// class, dot, anchor, backref, verb, error} for boxes, rr-frame rr-{capture,
// look, group} for frames, rr-caption (rr-frame-caption), rr-mono. Boxes and
// frames carry data-start and data-end (UTF-16 units) and, when a title is
// given for their span, data-title. A frame's group holds only its rectangle
// and caption; what it frames follows it as siblings, so hovering a part
// inside does not hover the frame. Coordinates have at most two decimals and
// no trailing zeros, so a layout is always the same text.

#ifndef QX_ANALYSIS_RAILROAD_LAYOUT_RAILROAD_H_
#define QX_ANALYSIS_RAILROAD_LAYOUT_RAILROAD_H_

#include <optional>
#include <string>

#include "analysis/railroad/railroad_box.h"
#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::railroad {

// Width of a character of 12-pixel monospaced text when nothing measured it.
inline constexpr double kDefaultCharWidth = 7.2;

struct RailroadOptions {
  // The width available in SVG units; absent: unbounded.
  std::optional<double> width;
  // The measured width of one character of the 12-pixel monospaced text.
  // REQUIRES: positive and finite.
  double char_width = kDefaultCharWidth;
  bool multiline = false;  // the m flag: ^ and $ name lines
  catalogue::Flavor flavor = catalogue::Flavor::kJavascript;
  // data-title of a spanned element; may be empty (no titles).
  TitleOf title_of;
};

struct RailroadDiagram {
  std::u16string svg;
  double width = 0;
  double height = 0;
};

// Draws `root`. The layout first gets the available width less 56; while
// the drawing is still too wide it is laid out again up to six times, each
// time for less by what was too much plus 12, keeping the narrowest. A width
// that cannot be met leaves the narrowest drawing found, wider than asked.
// Any tree draws, the empty one as a plain track between the stops; nesting
// of any depth draws without deep recursion.
[[nodiscard]] RailroadDiagram LayoutRailroad(const tree::PatternNode& root, const RailroadOptions& options);

}  // namespace qx::railroad

#endif  // QX_ANALYSIS_RAILROAD_LAYOUT_RAILROAD_H_
