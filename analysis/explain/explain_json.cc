/*
 * Turns a tree of explanation rows into a JSON array for the page, or into indented plain text
 * with one line per row. Both walks keep their own stack, so output depth never adds call depth.
 * The JSON walk is post-order, because each object needs its finished children array. The text
 * walk is pre-order, because a parent's line comes before its children's lines.
 */
#include "analysis/explain/explain_json.h"

#include <utility>

#include "analysis/explain/phrases.h"

namespace qx::explain {
namespace {

// The children array arrives already built. Optional keys are written only when set, and
// "children" is always present, even when empty.
json::Value OneItem(const ExplainItem& item, json::Array children) {
  json::Value out = json::Object();
  out.Set(u"start", item.start);
  out.Set(u"end", item.end);
  out.Set(u"badge", BadgeName(item.badge));
  if (item.glyph) out.Set(u"glyph", *item.glyph);
  if (item.variant != Variant::kNone) out.Set(u"variant", VariantName(item.variant));
  out.Set(u"label", item.label);
  if (item.warn) out.Set(u"warn", true);
  if (item.unfinished) out.Set(u"unfinished", true);
  out.Set(u"children", std::move(children));
  return out;
}

void AppendEscaped(std::u16string& out, std::u16string_view text) {
  for (char16_t c : text) {
    if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\r') {
      out += u"\\r";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x2028 && c <= 0x2029) || c == 0x85) {
      out += u"\\u{" + Digits(c) + u"}";
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

json::Value ExplainItemsToJson(const std::vector<ExplainItem>& items) {
  // Post-order on an explicit stack: a row's object is made once all its
  // children's are.
  struct Frame {
    const std::vector<ExplainItem>* siblings;
    std::size_t next = 0;
    json::Array done;
  };
  std::vector<Frame> stack;
  stack.push_back({&items, 0, {}});
  while (true) {
    // Taken fresh on each pass, since a push_back in the previous pass may have reallocated the
    // stack.
    Frame& top = stack.back();
    if (top.next < top.siblings->size()) {
      const ExplainItem& item = (*top.siblings)[top.next];
      stack.push_back({&item.children, 0, {}});
      continue;
    }
    // When only the bottom frame is left and it is exhausted, its array is the result. An empty
    // `items` gives an empty array.
    if (stack.size() == 1) return json::Value(std::move(top.done));
    // Moved out before pop_back, which destroys the frame that `top` refers to.
    json::Array children = std::move(top.done);
    stack.pop_back();
    Frame& parent = stack.back();
    // parent.next still indexes the row whose children just finished. For [A{B}], B's frame
    // empties, B is added to A's frame, then A is added to the bottom frame with [B].
    parent.done.push_back(OneItem((*parent.siblings)[parent.next], std::move(children)));
    ++parent.next;
  }
}

std::u16string ExplainItemsToText(const std::vector<ExplainItem>& items) {
  std::u16string out;
  struct Frame {
    const ExplainItem* item;
    std::size_t depth;
  };
  std::vector<Frame> stack;
  // Pushed in reverse, so the first row pops first.
  for (auto it = items.rbegin(); it != items.rend(); ++it) stack.push_back({&*it, 0});
  while (!stack.empty()) {
    // Copied, because pop_back destroys the stack element.
    const Frame frame = stack.back();
    stack.pop_back();
    const ExplainItem& item = *frame.item;
    // Two spaces per level, so depth 2 gives four spaces.
    out.append(frame.depth * 2, u' ');
    out += u"[";
    out += BadgeName(item.badge);
    if (item.glyph) {
      out += u" `";
      AppendEscaped(out, *item.glyph);
      out += u"`";
    }
    if (item.variant != Variant::kNone) out += u" " + std::u16string(VariantName(item.variant));
    if (item.warn) out += u" warn";
    if (item.unfinished) out += u" unfinished";
    out += u"] ";
    AppendEscaped(out, item.label);
    out += u"  @" + Digits(item.start) + u"-" + Digits(item.end) + u"\n";
    for (auto it = item.children.rbegin(); it != item.children.rend(); ++it) {
      stack.push_back({&*it, frame.depth + 1});
    }
  }
  return out;
}

}  // namespace qx::explain
