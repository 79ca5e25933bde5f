// The pieces a railroad diagram is built from, their sizes, and their SVG.
//
// Every part of the pattern becomes a RailroadBox: a size around the track
// line it sits on, and a way to draw itself from its entry point. Pieces are
// made bottom-up (a row from pieces already made, a loop around a piece
// already made) and never change afterwards, so one piece may sit inside
// several bigger ones: a sequence laid out twice for two widths shares the
// items that came out the same.
//
//   RailroadPieces pieces(7.2);
//   PieceId a = pieces.Box(u"abc", u"literal", true, Span{0, 3});
//   PieceId loop = pieces.Loop(a, u"any number of times", false);
//   std::u16string tracks, elements;
//   pieces.Draw(pieces.Optional(loop), 28, 40, nullptr, tracks, elements);
//
// Pieces live in one arena and name each other by PieceId; drawing walks them
// with an explicit stack, so a piece nested as deep as the pattern draws
// without deep recursion.

#ifndef QX_ANALYSIS_RAILROAD_RAILROAD_BOX_H_
#define QX_ANALYSIS_RAILROAD_RAILROAD_BOX_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::railroad {

// Sizes, in SVG units.
inline constexpr double kBoxHeight = 22;
inline constexpr double kGap = 12;  // between items of a row; also a choice's least width
inline constexpr double kRadius = 10;
inline constexpr double kCaptionHeight = 14;
inline constexpr double kFramePadding = 8;
inline constexpr double kWrapMargin = 60;  // kept free around a row when wrapping
inline constexpr double kStopRadius = 4;
// A box's text takes its measured width plus this much.
inline constexpr double kBoxPadding = 16;
// Captions are drawn smaller than the 12-pixel text they are measured as.
inline constexpr double kCaptionScale = 0.85;

using PieceId = std::uint32_t;

// The span of the pattern a box or frame stands for, UTF-16 units.
struct Span {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

enum class PieceKind : std::uint8_t {
  kEmpty,     // nothing: width 0, draws nothing
  kBox,       // a terminal: text in a rectangle
  kRow,       // pieces one after another
  kReturn,    // a piece whose track leaves below the line, brought back up
  kChoice,    // alternatives stacked downwards
  kOptional,  // a piece with a bypass over the top
  kLoop,      // a piece with a track back under it and a caption
  kFrame,     // a piece in a captioned rectangle
  kWrapped,   // rows of pieces joined by connectors
};

struct RailroadBox {
  PieceKind kind = PieceKind::kEmpty;
  double width = 0;
  double up = 0;    // reach above the track line
  double down = 0;  // reach below it
  double exit = 0;  // how far below the entry line the track leaves
  // kRow: the pieces; kChoice: the alternatives; kWrapped: the rows (each
  // already brought back to its line).
  std::vector<PieceId> parts;
  // Each part's level below the entry line, parallel to `parts`.
  std::vector<double> offsets;
  PieceId inner = 0;        // kReturn, kOptional, kLoop, kFrame
  std::u16string text;      // kBox: the shown text; kLoop, kFrame: the caption
  std::u16string css_class; // kBox, kFrame: "literal", "capture", …
  bool mono = false;        // kBox: monospaced text
  bool lazy = false;        // kLoop: a lazy repetition, drawn dashed
  std::optional<Span> span; // kBox, kFrame
};

// The label of the explanation item whose span is exactly [start, end), or
// nothing; drawn as data-title.
using TitleOf = std::function<std::optional<std::u16string>(std::uint32_t start, std::uint32_t end)>;

class RailroadPieces {
 public:
  // `char_width`: the width of one character cell of the diagram's 12-pixel
  // monospaced text.
  explicit RailroadPieces(double char_width);

  const RailroadBox& operator[](PieceId id) const { return boxes_[id]; }
  // How many pieces were made (the empty one included).
  std::size_t size() const { return boxes_.size(); }

  // The measured width of `text`: its character cells times the cell width.
  [[nodiscard]] double Measure(std::u16string_view text) const;

  // The empty piece (always the same id).
  [[nodiscard]] PieceId Empty() const { return 0; }

  // A terminal: `text` (cut to 28 characters) in a rectangle, 22 high,
  // ceiling(measured width) + 16 wide. `css_class` "anchor" makes a pill.
  PieceId Box(std::u16string_view text, std::u16string_view css_class, bool mono,
              std::optional<Span> span);

  // `pieces` one after another, those of width 0 left out: the empty piece
  // when none is left, the one piece itself when one is. A piece after one
  // with an exit continues at that lower level.
  PieceId Row(const std::vector<PieceId>& pieces);

  // `piece` with its track brought back up to the entry line (20 units
  // wider), when it leaves below it; otherwise `piece` itself.
  PieceId ReturnToLine(PieceId piece);

  // One of `alternatives`: the one alternative itself, or the first on the
  // line and each further one below the one before. REQUIRES: at least one.
  PieceId Choice(const std::vector<PieceId>& alternatives);

  // `piece` with a bypass over it.
  PieceId Optional(PieceId piece);

  // `piece` repeated: a track back under it, `caption` centred below that,
  // dashed when `lazy`.
  PieceId Loop(PieceId piece, std::u16string_view caption, bool lazy);

  // `piece` in a rectangle with `caption` at its top left.
  PieceId Frame(PieceId piece, std::u16string_view caption, std::u16string_view css_class,
                std::optional<Span> span);

  // `pieces` put on rows greedily so each row stays within `max_width` − 60
  // (a row takes at least one piece): one row is an ordinary Row; several
  // are stacked, joined by connectors, and the track leaves from the last.
  PieceId Wrap(const std::vector<PieceId>& pieces, double max_width);

  // Draws `piece` entered at (x, y): the path data of its plain tracks onto
  // `tracks` (one path of class rr-track holds them all: a diagram has more
  // tracks than anything else, and one element is far cheaper for the page
  // than a thousand), every other element onto `out`. Boxes and frames carry
  // data-start, data-end and, when `title_of` gives one, data-title.
  // `title_of` may be empty.
  void Draw(PieceId piece, double x, double y, const TitleOf& title_of, std::u16string& tracks,
            std::u16string& out) const;

 private:
  PieceId Add(RailroadBox box);

  double char_width_;
  std::vector<RailroadBox> boxes_;
};

}  // namespace qx::railroad

#endif  // QX_ANALYSIS_RAILROAD_RAILROAD_BOX_H_
