#include "analysis/railroad/layout_railroad.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/railroad/display_text.h"
#include "analysis/railroad/node_layout.h"

namespace qx::railroad {
namespace {

// Room around the layout: the stops and their tracks on the left and right.
constexpr double kSideRoom = 56;
constexpr int kMaxNarrowing = 6;
constexpr double kLeft = 28;     // where the layout starts
constexpr double kStopX = 16;    // the start stop's centre
constexpr double kMargin = 16;   // above, below and after the end stop
constexpr double kEndTrack = 6;  // from the layout to the end stop
constexpr double kLeastWidth = 20;

void AppendSize(std::u16string& out, std::u16string_view name, double value) {
  out += u' ';
  out += name;
  out += u"=\"";
  AppendNumber(out, value);
  out += u'"';
}

void AppendStop(std::u16string& out, double x, double y) {
  out += u"<circle class=\"rr-stop\"";
  AppendSize(out, u"cx", x);
  AppendSize(out, u"cy", y);
  AppendSize(out, u"r", kStopRadius);
  out += u"/>";
}

// Onto the path data of the tracks.
void AppendTrack(std::u16string& tracks, double x1, double x2, double y) {
  if (x2 <= x1) return;
  tracks += u'M';
  AppendNumber(tracks, x1);
  tracks += u' ';
  AppendNumber(tracks, y);
  tracks += u'H';
  AppendNumber(tracks, x2);
}

}  // namespace

RailroadDiagram LayoutRailroad(const tree::PatternNode& root, const RailroadOptions& options) {
  RailroadPieces pieces(options.char_width);
  NodeLayouter layouter(pieces, {.multiline = options.multiline, .flavor = options.flavor});

  const double available = options.width.value_or(std::numeric_limits<double>::infinity());
  double max_width = available - kSideRoom;
  PieceId layout = layouter.Layout(root, max_width);
  for (int pass = 0; pass < kMaxNarrowing && pieces[layout].width + kSideRoom > available; ++pass) {
    max_width -= pieces[layout].width + kSideRoom - available + 12;
    const PieceId narrower = layouter.Layout(root, max_width);
    if (pieces[narrower].width < pieces[layout].width) layout = narrower;
  }

  const RailroadBox& box = pieces[layout];
  const double line = kMargin + box.up;
  const double height = box.up + box.down + 2 * kMargin;
  const double end_x = kLeft + std::max(box.width, kLeastWidth) + kEndTrack;
  const double width = std::max(box.width + kLeft + kMargin, end_x + kMargin);

  // About what a piece writes, so the texts are not copied as they grow.
  const std::size_t expected = std::min<std::size_t>(100 * pieces.size() + 256, std::size_t{1} << 20);
  std::u16string tracks;
  std::u16string elements;
  tracks.reserve(expected / 3);
  elements.reserve(expected);
  AppendTrack(tracks, kStopX, kLeft, line);
  if (box.width == 0) {
    AppendTrack(tracks, kLeft, kLeft + kLeastWidth, line);
  } else {
    pieces.Draw(layout, kLeft, line, options.title_of, tracks, elements);
    AppendTrack(tracks, kLeft + box.width, kLeft + kLeastWidth, line + box.exit);
  }
  AppendTrack(tracks, end_x - kEndTrack, end_x, line + box.exit);

  RailroadDiagram diagram;
  // As the SVG writes them.
  diagram.width = std::round(width * 100) / 100;
  diagram.height = std::round(height * 100) / 100;
  std::u16string& svg = diagram.svg;
  svg.reserve(tracks.size() + elements.size() + 256);
  svg += u"<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"rr\"";
  AppendSize(svg, u"width", width);
  AppendSize(svg, u"height", height);
  svg += u" viewBox=\"0 0 ";
  AppendNumber(svg, width);
  svg += u' ';
  AppendNumber(svg, height);
  svg += u"\">";
  // The tracks go under everything else.
  svg += u"<path class=\"rr-track\" d=\"";
  svg += tracks;
  svg += u"\"/>";
  AppendStop(svg, kStopX, line);
  svg += elements;
  AppendStop(svg, end_x, line + box.exit);
  svg += u"</svg>";
  return diagram;
}

}  // namespace qx::railroad
