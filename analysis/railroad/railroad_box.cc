/*
 * Builds railroad-diagram pieces and writes them as SVG. RailroadPieces keeps every piece in one
 * vector, addressed by PieceId, with id 0 as the empty piece. Each builder works out a new piece's
 * width, its reach above and below the track line, and the level its track leaves at, all from
 * pieces already added, then appends it. Draw walks from a root piece with an explicit stack and
 * hands each part its entry point. Plain tracks go as path data onto one shared tracks string;
 * boxes, frames, loop tracks and captions go as elements onto out.
 */
#include "analysis/railroad/railroad_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/railroad/display_text.h"

namespace qx::railroad {
namespace {

// Widths are products of a measured cell width; a product that should be
// whole (7.2 × 5) may come out a hair above it, and must not round up.
double CeilWidth(double value) { return std::ceil(value - 1e-9); }

// Path data written onto the end of a string, one command at a time.
class PathData {
 public:
  // Holds a reference to the string it appends to, so it must not outlive that string. Commands
  // follow one another with no separator between them.
  explicit PathData(std::u16string& text) : text_(text) {}
  PathData& M(double x, double y) { return Command(u'M', x, &y); }
  PathData& H(double x) { return Command(u'H', x, nullptr); }
  // A horizontal run from `from` to x, left out when there is none.
  PathData& H(double x, double from) { return x == from ? *this : H(x); }
  PathData& V(double y) { return Command(u'V', y, nullptr); }
  // A quarter curve of kRadius to (x, y); `clockwise` as seen on screen.
  PathData& Quarter(bool clockwise, double x, double y) {
    // Radius 10 on both axes (matching kRadius), no rotation, small arc. The sweep flag 1 turns
    // clockwise on screen because SVG y grows downwards.
    text_ += clockwise ? u"A10 10 0 0 1 " : u"A10 10 0 0 0 ";
    AppendNumber(text_, x);
    text_ += u' ';
    AppendNumber(text_, y);
    return *this;
  }

 private:
  // b is null for single-number commands such as H and V.
  PathData& Command(char16_t letter, double a, const double* b) {
    text_ += letter;
    AppendNumber(text_, a);
    if (b != nullptr) {
      text_ += u' ';
      AppendNumber(text_, *b);
    }
    return *this;
  }
  std::u16string& text_;
};

void AppendPath(std::u16string& out, std::u16string_view css_class, std::u16string_view d) {
  out += u"<path class=\"";
  out += css_class;
  out += u"\" d=\"";
  out += d;
  out += u"\"/>";
}

// A straight track from x1 to x2 at y, onto the tracks' path data; nothing
// when they meet.
void AppendTrack(std::u16string& tracks, double x1, double x2, double y) {
  // A zero or negative run adds nothing to the path data.
  if (x2 <= x1) return;
  PathData(tracks).M(x1, y).H(x2);
}

void AppendAttribute(std::u16string& out, std::u16string_view name, double value) {
  out += u' ';
  out += name;
  out += u"=\"";
  AppendNumber(out, value);
  out += u'"';
}

// The attributes every spanned element carries.
void AppendSpanData(std::u16string& out, const std::optional<Span>& span, const TitleOf& title_of) {
  // Without a span there are no data attributes. A title is added only when title_of is set and
  // returns a value, and it is XML-escaped because it is pattern text.
  if (!span) return;
  AppendAttribute(out, u"data-start", span->start);
  AppendAttribute(out, u"data-end", span->end);
  if (!title_of) return;
  if (std::optional<std::u16string> title = title_of(span->start, span->end)) {
    out += u" data-title=\"";
    AppendXmlEscaped(out, *title);
    out += u'"';
  }
}

void AppendText(std::u16string& out, std::u16string_view css_class, double x, double y,
                std::u16string_view text) {
  out += u"<text";
  // The class attribute is left out when empty, as for box text that is not monospaced.
  if (!css_class.empty()) {
    out += u" class=\"";
    out += css_class;
    out += u'"';
  }
  AppendAttribute(out, u"x", x);
  AppendAttribute(out, u"y", y);
  out += u'>';
  AppendXmlEscaped(out, text);
  out += u"</text>";
}

void AppendRect(std::u16string& out, double x, double y, double width, double height, double rx) {
  out += u"<rect";
  AppendAttribute(out, u"x", x);
  AppendAttribute(out, u"y", y);
  AppendAttribute(out, u"width", width);
  AppendAttribute(out, u"height", height);
  AppendAttribute(out, u"rx", rx);
  out += u"/>";
}

// How far a bypass rises above the line, or a loop drops below it: 10 beyond
// the inner piece, and never less than its two quarter curves need.
double Clearance(double reach) { return std::max(reach + kRadius, 2 * kRadius); }

// Below a loop's track: its caption and a little air.
constexpr double kLoopCaptionRoom = kCaptionHeight + kRadius;

}  // namespace

// Reserving index 0 for the empty piece is what lets Empty() return 0 and lets a PieceId of 0 mean
// nothing.
RailroadPieces::RailroadPieces(double char_width) : char_width_(char_width) {
  boxes_.emplace_back();  // the empty piece, id 0
}

// push_back may reallocate boxes_, so a reference taken from boxes_ must not be used after a later
// Add. Each builder reads its inputs before it adds.
PieceId RailroadPieces::Add(RailroadBox box) {
  boxes_.push_back(std::move(box));
  return static_cast<PieceId>(boxes_.size() - 1);
}

// For example, 3 cells at 7.2 measure 21.6.
double RailroadPieces::Measure(std::u16string_view text) const {
  return char_width_ * static_cast<double>(TextCells(text));
}

PieceId RailroadPieces::Box(std::u16string_view text, std::u16string_view css_class, bool mono,
                            std::optional<Span> span) {
  RailroadBox box;
  box.kind = PieceKind::kBox;
  // The width is measured on the cut text: 3 cells at 7.2 is 21.6, ceiled to 22, plus 16 gives 38.
  box.text = CutText(text);
  box.width = CeilWidth(Measure(box.text)) + kBoxPadding;
  // Centred on the track: 11 above and 11 below.
  box.up = box.down = kBoxHeight / 2;
  box.css_class = std::u16string(css_class);
  box.mono = mono;
  box.span = span;
  return Add(std::move(box));
}

PieceId RailroadPieces::Row(const std::vector<PieceId>& pieces) {
  RailroadBox row;
  row.kind = PieceKind::kRow;
  // offset adds up the exits, so each piece starts at the level where the one before it left.
  double offset = 0;
  for (PieceId id : pieces) {
    const RailroadBox& piece = boxes_[id];
    // Width-0 pieces, such as the empty piece, get no gap and no slot.
    if (piece.width == 0) continue;
    if (!row.parts.empty()) {
      row.width += kGap;
      // Reach is measured from the row's entry line. If a piece sits 30 lower and has up 11, it
      // reaches 11 − 30 = −19 above the entry and 11 + 30 = 41 below it.
      row.up = std::max(row.up, piece.up - offset);
      row.down = std::max(row.down, piece.down + offset);
    } else {
      row.up = piece.up;
      row.down = piece.down;
    }
    row.width += piece.width;
    row.parts.push_back(id);
    row.offsets.push_back(offset);
    offset += piece.exit;
  }
  if (row.parts.empty()) return Empty();
  // A single piece keeps its own id, so no new piece is made.
  if (row.parts.size() == 1) return row.parts[0];
  // The row's exit is the sum of its parts' exits.
  row.exit = offset;
  return Add(std::move(row));
}

PieceId RailroadPieces::ReturnToLine(PieceId id) {
  const RailroadBox& piece = boxes_[id];
  // A piece already leaving on its entry line is returned as it is. Otherwise it is wrapped, 2 ×
  // kRadius wider for the curve back up, with exit left at 0.
  if (piece.exit == 0) return id;
  RailroadBox back;
  back.kind = PieceKind::kReturn;
  back.inner = id;
  back.width = piece.width + 2 * kRadius;
  back.up = piece.up;
  back.down = piece.down;
  return Add(std::move(back));
}

PieceId RailroadPieces::Choice(const std::vector<PieceId>& alternatives) {
  if (alternatives.size() == 1) return alternatives[0];
  RailroadBox choice;
  choice.kind = PieceKind::kChoice;
  // Starting at kGap makes even all-empty alternatives 12 + 40 = 52 wide.
  double widest = kGap;
  double offset = 0;
  for (PieceId given : alternatives) {
    // Each alternative is brought back to its own line first, so every one rejoins at the level it
    // entered.
    const PieceId id = ReturnToLine(given);
    const RailroadBox& alternative = boxes_[id];
    if (choice.parts.empty()) {
      choice.up = alternative.up;
    } else {
      // Each line sits kGap below the bottom of the one above: two boxes give 11 + 11 + 12 = 34.
      offset += boxes_[choice.parts.back()].down + alternative.up + kGap;
    }
    widest = std::max(widest, alternative.width);
    choice.parts.push_back(id);
    choice.offsets.push_back(offset);
  }
  // Adds 2 × kRadius on each side for the curves that branch out and join back; exit stays 0.
  choice.width = widest + 4 * kRadius;
  choice.down = offset + boxes_[choice.parts.back()].down;
  return Add(std::move(choice));
}

PieceId RailroadPieces::Optional(PieceId given) {
  const PieceId id = ReturnToLine(given);
  const RailroadBox& inner = boxes_[id];
  RailroadBox optional;
  optional.kind = PieceKind::kOptional;
  optional.inner = id;
  // Adds 2 × kRadius on each side for the bypass curves.
  optional.width = inner.width + 4 * kRadius;
  // For inner up 11 this gives 21 + 5 = 26. Draw subtracts the 5 again to place the bypass 21
  // above the line.
  optional.up = Clearance(inner.up) + 5;
  optional.down = inner.down;
  return Add(std::move(optional));
}

PieceId RailroadPieces::Loop(PieceId given, std::u16string_view caption, bool lazy) {
  // The track back runs along the line's level on both sides, so a piece
  // that leaves lower is brought back up first.
  const PieceId id = ReturnToLine(given);
  const RailroadBox& inner = boxes_[id];
  RailroadBox loop;
  loop.kind = PieceKind::kLoop;
  loop.inner = id;
  loop.text = std::u16string(caption);
  loop.lazy = lazy;
  // The width covers whichever is wider, the piece or the caption drawn at 0.85 scale, plus the
  // return curves.
  loop.width = std::max(inner.width, CeilWidth(kCaptionScale * Measure(caption))) + 4 * kRadius;
  loop.up = inner.up;
  // For inner down 11 this gives 21 + 24 = 45: the track back sits 21 below, with the caption
  // under it.
  loop.down = Clearance(inner.down) + kLoopCaptionRoom;
  return Add(std::move(loop));
}

PieceId RailroadPieces::Frame(PieceId id, std::u16string_view caption, std::u16string_view css_class,
                              std::optional<Span> span) {
  const RailroadBox& inner = boxes_[id];
  RailroadBox frame;
  frame.kind = PieceKind::kFrame;
  frame.inner = id;
  frame.text = std::u16string(caption);
  frame.css_class = std::u16string(css_class);
  frame.span = span;
  frame.width = std::max(inner.width, CeilWidth(kCaptionScale * Measure(caption))) + 2 * kFramePadding;
  frame.up = inner.up + kCaptionHeight + kFramePadding;
  frame.down = inner.down + kFramePadding;
  // The exit passes through unchanged, so a frame does not bring its content back to the line.
  frame.exit = inner.exit;
  return Add(std::move(frame));
}

PieceId RailroadPieces::Wrap(const std::vector<PieceId>& pieces, double max_width) {
  // For example, a max_width of 300 gives rows at most 240 wide.
  const double limit = max_width - kWrapMargin;
  std::vector<std::vector<PieceId>> rows;
  double row_width = 0;
  for (PieceId id : pieces) {
    const double width = boxes_[id].width;
    if (width == 0) continue;
    // The first piece of a row is always taken, so a piece wider than the limit gets a row to
    // itself.
    if (rows.empty() || row_width + kGap + width > limit) {
      rows.emplace_back();
      row_width = width;
    } else {
      row_width += kGap + width;
    }
    rows.back().push_back(id);
  }
  // Zero rows or one row fall back to a plain Row, including its empty and single-piece cases.
  if (rows.size() <= 1) return Row(rows.empty() ? std::vector<PieceId>() : rows[0]);
  RailroadBox wrapped;
  wrapped.kind = PieceKind::kWrapped;
  double widest = 0;
  double offset = 0;
  for (const std::vector<PieceId>& row : rows) {
    // Each row is brought back to its line so that its connector leaves from the row's own level.
    const PieceId id = ReturnToLine(Row(row));
    const RailroadBox& piece = boxes_[id];
    if (wrapped.parts.empty()) {
      wrapped.up = piece.up;
    } else {
      // Rows are 2 × kGap = 24 apart beyond their reaches, leaving room for the connector's run
      // between them.
      offset += boxes_[wrapped.parts.back()].down + piece.up + 2 * kGap;
    }
    widest = std::max(widest, piece.width);
    wrapped.parts.push_back(id);
    wrapped.offsets.push_back(offset);
  }
  // Adds 2 × kRadius on each side for the connector curves.
  wrapped.width = widest + 4 * kRadius;
  wrapped.down = offset + boxes_[wrapped.parts.back()].down;
  // The track leaves from the last row's level, so a piece placed after this one continues there.
  wrapped.exit = offset;
  return Add(std::move(wrapped));
}

void RailroadPieces::Draw(PieceId root, double root_x, double root_y, const TitleOf& title_of,
                          std::u16string& tracks, std::u16string& out) const {
  struct Task {
    PieceId id;
    double x;
    double y;
  };
  // A piece writes its own elements, then leaves its parts on the stack in
  // reverse, so they come out in order, after (above) it.
  std::vector<Task> stack{{root, root_x, root_y}};
  // Reused for every piece and cleared each time, so children are collected without a new vector
  // per piece.
  std::vector<Task> parts;
  while (!stack.empty()) {
    const Task task = stack.back();
    stack.pop_back();
    const RailroadBox& box = boxes_[task.id];
    const double x = task.x;
    const double y = task.y;
    const double w = box.width;
    parts.clear();
    switch (box.kind) {
      case PieceKind::kEmpty:
        break;
      case PieceKind::kBox: {
        out += u"<g class=\"rr-part rr-";
        out += box.css_class;
        out += u'"';
        AppendSpanData(out, box.span, title_of);
        out += u'>';
        // An anchor gets rx of half the height (11), which makes a pill; other boxes get rx 4.
        AppendRect(out, x, y - kBoxHeight / 2, w, kBoxHeight, box.css_class == u"anchor" ? kBoxHeight / 2 : 4);
        AppendText(out, box.mono ? u"rr-mono" : u"", x + w / 2, y + 4, box.text);
        out += u"</g>";
        break;
      }
      case PieceKind::kRow: {
        double at = x;
        for (std::size_t i = 0; i < box.parts.size(); ++i) {
          if (i > 0) {
            // The gap is drawn at the next part's level, which is where the part before it left.
            AppendTrack(tracks, at, at + kGap, y + box.offsets[i]);
            at += kGap;
          }
          parts.push_back({box.parts[i], at, y + box.offsets[i]});
          at += boxes_[box.parts[i]].width;
        }
        break;
      }
      case PieceKind::kReturn: {
        const RailroadBox& inner = boxes_[box.inner];
        // Rises from the inner piece's exit level back to y over 2 × kRadius: a curve up, a
        // vertical run, then a curve onto the line.
        const double from = x + inner.width;
        PathData(tracks)
                       .M(from, y + inner.exit)
                       .Quarter(false, from + kRadius, y + inner.exit - kRadius)
                       .V(y + kRadius)
                       .Quarter(true, from + 2 * kRadius, y);
        parts.push_back({box.inner, x, y});
        break;
      }
      case PieceKind::kChoice: {
        // Alternatives are entered 2 × kRadius in. The first has straight tracks on the line; each
        // later one branches down from (x, y) and climbs back to (x + w, y). H(out_x, end) is
        // skipped when an alternative is the widest.
        const double in = x + 2 * kRadius;
        const double out_x = x + w - 2 * kRadius;
        for (std::size_t i = 0; i < box.parts.size(); ++i) {
          const double level = y + box.offsets[i];
          const double end = in + boxes_[box.parts[i]].width;
          if (i == 0) {
            AppendTrack(tracks, x, in, y);
            AppendTrack(tracks, end, x + w, y);
          } else {
            PathData(tracks)
                           .M(x, y)
                           .Quarter(true, x + kRadius, y + kRadius)
                           .V(level - kRadius)
                           .Quarter(false, in, level);
            PathData(tracks)
                           .M(end, level)
                           .H(out_x, end)
                           .Quarter(false, out_x + kRadius, level - kRadius)
                           .V(y + kRadius)
                           .Quarter(true, x + w, y);
          }
          parts.push_back({box.parts[i], in, level});
        }
        break;
      }
      case PieceKind::kOptional: {
        // Because up is Clearance + 5, top lands at y − Clearance(inner.up), leaving 5 units of
        // air above the bypass.
        const double top = y - (box.up - 5);
        AppendTrack(tracks, x, x + 2 * kRadius, y);
        AppendTrack(tracks, x + w - 2 * kRadius, x + w, y);
        PathData(tracks)
                       .M(x, y)
                       .Quarter(false, x + kRadius, y - kRadius)
                       .V(top + kRadius)
                       .Quarter(true, x + 2 * kRadius, top)
                       .H(x + w - 2 * kRadius)
                       .Quarter(true, x + w - kRadius, top + kRadius)
                       .V(y - kRadius)
                       .Quarter(false, x + w, y);
        parts.push_back({box.inner, x + 2 * kRadius, y});
        break;
      }
      case PieceKind::kLoop: {
        const RailroadBox& inner = boxes_[box.inner];
        // The loop's track back is written as its own path element, not into tracks, so it can
        // carry the rr-loop and lazy classes. The caption baseline sits 16 below the track.
        const double bottom = y + box.down - kLoopCaptionRoom;
        // The inner piece is centred, because the caption may make the loop wider than the piece.
        const double in = x + (w - inner.width) / 2;
        AppendTrack(tracks, x, in, y);
        AppendTrack(tracks, in + inner.width, x + w, y);
        std::u16string loop;
        PathData(loop)
            .M(x + w - 2 * kRadius, y)
                       .Quarter(true, x + w - kRadius, y + kRadius)
                       .V(bottom - kRadius)
                       .Quarter(true, x + w - 2 * kRadius, bottom)
                       .H(x + 2 * kRadius)
                       .Quarter(true, x + kRadius, bottom - kRadius)
                       .V(y + kRadius)
                       .Quarter(true, x + 2 * kRadius, y);
        AppendPath(out, box.lazy ? u"rr-track rr-loop rr-lazy" : u"rr-track rr-loop", loop);
        AppendText(out, u"rr-caption", x + w / 2, bottom + 16, box.text);
        parts.push_back({box.inner, in, y});
        break;
      }
      case PieceKind::kFrame: {
        const RailroadBox& inner = boxes_[box.inner];
        // The frame group goes into out before its contents, so the inner piece is drawn on top of
        // the rectangle.
        const double top = y - box.up;
        out += u"<g class=\"rr-frame rr-";
        out += box.css_class;
        out += u'"';
        AppendSpanData(out, box.span, title_of);
        out += u'>';
        AppendRect(out, x, top, w, box.up + box.down, 6);
        AppendText(out, u"rr-caption rr-frame-caption", x + 6, top + 11, box.text);
        out += u"</g>";
        const double in = x + (w - inner.width) / 2;
        AppendTrack(tracks, x, in, y);
        // The right-hand track leaves at y + exit, matching the exit the frame passed through.
        AppendTrack(tracks, in + inner.width, x + w, y + box.exit);
        parts.push_back({box.inner, in, y});
        break;
      }
      case PieceKind::kWrapped: {
        // Every row is entered at x + 2 × kRadius. Between rows, a connector runs right, curves
        // down past the row's bottom plus kGap, runs left, and curves down into the next row. Only
        // the last row's track continues to the right edge.
        const double in = x + 2 * kRadius;
        const double right = x + w - 2 * kRadius;
        AppendTrack(tracks, x, in, y);
        for (std::size_t i = 0; i < box.parts.size(); ++i) {
          const RailroadBox& row = boxes_[box.parts[i]];
          const double level = y + box.offsets[i];
          const double end = in + row.width;
          if (i + 1 == box.parts.size()) {
            AppendTrack(tracks, end, x + w, level);
          } else {
            const double below = level + row.down + kGap;
            const double next = y + box.offsets[i + 1];
            PathData(tracks)
                           .M(end, level)
                           .H(right, end)
                           .Quarter(true, right + kRadius, level + kRadius)
                           .V(below - kRadius)
                           .Quarter(true, right, below)
                           .H(in)
                           .Quarter(false, in - kRadius, below + kRadius)
                           .V(next - kRadius)
                           .Quarter(false, in, next);
          }
          parts.push_back({box.parts[i], in, level});
        }
        break;
      }
    }
    // Children are pushed in reverse so they pop in order, each drawn after its parent and so
    // above it.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace qx::railroad
