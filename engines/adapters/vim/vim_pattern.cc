#include "engines/adapters/vim/vim_pattern.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace qx::adapters::vim {
namespace {

// How much is magic (\v, \m, \M, \V); 'magic' is on, so \m to begin with.
enum class Level { kVeryMagic, kMagic, kNoMagic, kVeryNoMagic };

constexpr std::size_t kMaxGroups = 9;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

struct Group {
  std::size_t open_end = 0;  // just after \( or (
  Level open_level = Level::kMagic;
  std::size_t close_start = 0;  // at \) or )
  Level close_level = Level::kMagic;
  bool closed = false;
};

// A change to the pattern: `length` units at `at` become `text`.
struct Edit {
  std::size_t at;
  std::size_t length;
  std::u16string text;
};

std::u16string Apply(std::u16string_view pattern, std::vector<Edit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  std::u16string out;
  std::size_t from = 0;
  for (const Edit& edit : edits) {
    out.append(pattern.substr(from, edit.at - from));
    out += edit.text;
    from = edit.at + edit.length;
  }
  out.append(pattern.substr(from));
  return out;
}

// An empty group, written for the level in force.
std::u16string EmptyGroup(Level level) { return level == Level::kVeryMagic ? u"%()" : u"\\%(\\)"; }

// A group that never matches: a negative lookahead of nothing.
std::u16string Never(Level level) { return level == Level::kVeryMagic ? u"%()@!" : u"\\%(\\)\\@!"; }

// Opens and closes a group that captures nothing, so that what is put before
// or after a group's contents holds for every alternative in it.
std::u16string OpenPlain(Level level) { return level == Level::kVeryMagic ? u"%(" : u"\\%("; }
std::u16string ClosePlain(Level level) { return level == Level::kVeryMagic ? u")" : u"\\)"; }

class Reader {
 public:
  explicit Reader(std::u16string_view p) : p_(p) {}

  void Read() {
    std::size_t i = 0;
    // \%#=N chooses the engine and must stay first.
    if (p_.starts_with(u"\\%#=") && p_.size() > 4) i = 5;
    start_ = i;
    while (i < p_.size()) i = Step(i);
  }

  // Whether a * at the start of group k's contents (or of the pattern),
  // after magic and case switches and a ^, is the literal one Vim reads at
  // a start, which must be written \* once something stands before it; and
  // where it is.
  struct Star {
    std::size_t at;
    bool literal;
  };

  Star StarAt(std::size_t at, Level level) const {
    while (at + 1 < p_.size() && p_[at] == u'\\' && std::u16string_view(u"vmMVcCZ").find(p_[at + 1]) != std::u16string_view::npos) {
      if (p_[at + 1] == u'v') level = Level::kVeryMagic;
      if (p_[at + 1] == u'm') level = Level::kMagic;
      if (p_[at + 1] == u'M') level = Level::kNoMagic;
      if (p_[at + 1] == u'V') level = Level::kVeryNoMagic;
      at += 2;
    }
    if (at < p_.size() && p_[at] == u'^' && level != Level::kVeryNoMagic) ++at;
    return {at, at < p_.size() && p_[at] == u'*' && (level == Level::kMagic || level == Level::kVeryMagic)};
  }

  std::u16string_view p_;
  std::size_t start_ = 0;
  std::vector<Group> groups_;          // capturing groups in order of opening
  std::vector<int> open_;              // the groups open now: index in groups_, or -1 for \%(
  std::vector<std::pair<std::size_t, Level>> bounds_;  // the user's \zs and \ze
  bool trailing_backslash_ = false;
  bool lookaround_ = false;
  bool multiline_ = false;
  std::size_t group_count_ = 0;

 private:
  std::size_t CharLength(std::size_t i) const {
    return IsHighSurrogate(p_[i]) && i + 1 < p_.size() ? 2 : 1;
  }

  void Open(std::size_t after, Level level) {
    ++group_count_;
    if (groups_.size() < kMaxGroups) {
      groups_.push_back({after, level, 0, Level::kMagic, false});
      open_.push_back(static_cast<int>(groups_.size() - 1));
    } else {
      open_.push_back(-1);
    }
  }

  void Close(std::size_t at) {
    if (open_.empty()) return;
    const int group = open_.back();
    open_.pop_back();
    if (group >= 0) {
      groups_[group].close_start = at;
      groups_[group].close_level = level_;
      groups_[group].closed = true;
    }
  }

  std::size_t Step(std::size_t i) {
    const char16_t c = p_[i];
    if (c == u'\\') {
      if (i + 1 >= p_.size()) {
        trailing_backslash_ = true;
        return i + 1;
      }
      const char16_t d = p_[i + 1];
      switch (d) {
        case u'v': level_ = Level::kVeryMagic; return i + 2;
        case u'm': level_ = Level::kMagic; return i + 2;
        case u'M': level_ = Level::kNoMagic; return i + 2;
        case u'V': level_ = Level::kVeryNoMagic; return i + 2;
        case u'(':
          if (level_ != Level::kVeryMagic) Open(i + 2, level_);
          return i + 2;
        case u')':
          if (level_ != Level::kVeryMagic) Close(i);
          return i + 2;
        case u'%':
          // After \v a backslash makes % a plain character.
          return level_ == Level::kVeryMagic ? i + 2 : Percent(i + 2);
        case u'z':
          if (i + 2 < p_.size() && (p_[i + 2] == u's' || p_[i + 2] == u'e')) {
            bounds_.push_back({i, level_});
            return i + 3;
          }
          return i + 2;
        case u'[':
          if (level_ == Level::kNoMagic || level_ == Level::kVeryNoMagic) return Collection(i + 1);
          return i + 2;
        case u'@':
          if (level_ != Level::kVeryMagic) lookaround_ = true;
          return i + 2;
        case u'n':
          multiline_ = true;
          return i + 2;
        case u'_':
          multiline_ = true;
          if (i + 2 < p_.size() && p_[i + 2] == u'[') return Collection(i + 2);
          return std::min(p_.size(), i + 2 + (i + 2 < p_.size() ? CharLength(i + 2) : 0));
        default:
          return i + 1 + CharLength(i + 1);
      }
    }
    if (level_ == Level::kVeryMagic) {
      if (c == u'(') {
        Open(i + 1, level_);
        return i + 1;
      }
      if (c == u')') {
        Close(i);
        return i + 1;
      }
      if (c == u'%') return Percent(i + 1);
      if (c == u'[') return Collection(i);
      if (c == u'@') lookaround_ = true;
    } else if (level_ == Level::kMagic && c == u'[') {
      return Collection(i);
    }
    return i + CharLength(i);
  }

  // After \% (or % with \v).
  std::size_t Percent(std::size_t j) {
    if (j >= p_.size()) return j;
    switch (p_[j]) {
      case u'(':
        open_.push_back(-1);
        return j + 1;
      case u'\'':  // a mark, whose name may be ( or ) or [
        return std::min(p_.size(), j + 1 + (j + 1 < p_.size() ? CharLength(j + 1) : 0));
      case u'#':
        return j + 1 < p_.size() && p_[j + 1] == u'=' ? std::min(p_.size(), j + 3) : j + 1;
      default:
        // \%[ reads its contents as atoms; \%d123, \%23l and the like hold
        // nothing that matters here.
        return j + 1;
    }
  }

  // A character class name [:alpha:], equivalence class [=a=] or collating
  // element [.a.] at `i`: its length, or 0.
  std::size_t ClassAt(std::size_t i) const {
    static constexpr std::u16string_view kNames[] = {
        u"alnum", u"alpha", u"blank", u"cntrl", u"digit", u"graph", u"lower", u"print", u"punct", u"space",
        u"upper", u"xdigit", u"tab", u"return", u"backspace", u"escape", u"ident", u"keyword", u"fname"};
    if (i + 1 >= p_.size()) return 0;
    const char16_t kind = p_[i + 1];
    if (kind == u':') {
      for (std::u16string_view name : kNames) {
        std::u16string whole = u"[:";
        whole += name;
        whole += u":]";
        if (p_.substr(i).starts_with(whole)) return whole.size();
      }
      return 0;
    }
    if (kind == u'=' || kind == u'.') {
      if (i + 2 >= p_.size()) return 0;
      const std::size_t length = CharLength(i + 2);
      const std::size_t end = i + 2 + length;
      if (end + 1 < p_.size() && p_[end] == kind && p_[end + 1] == u']') return end + 2 - i;
    }
    return 0;
  }

  // A [ at `open`: regexp.c's skip_anyof. Without a closing ] the [ is a
  // plain character.
  std::size_t Collection(std::size_t open) {
    static constexpr std::u16string_view kInRange = u"]^-n\\";
    static constexpr std::u16string_view kAbbreviations = u"nrtebdoxuU";
    std::size_t i = open + 1;
    const bool negated = i < p_.size() && p_[i] == u'^';
    if (negated) ++i;
    bool takes_line_break = false;
    if (i < p_.size() && (p_[i] == u']' || p_[i] == u'-')) ++i;
    while (i < p_.size() && p_[i] != u']') {
      const char16_t c = p_[i];
      if (c >= 0x80) {
        i += CharLength(i);
      } else if (c == u'-') {
        ++i;
        if (i < p_.size() && p_[i] != u']') i += CharLength(i);
      } else if (c == u'\\' && i + 1 < p_.size() &&
                 (kInRange.find(p_[i + 1]) != std::u16string_view::npos ||
                  kAbbreviations.find(p_[i + 1]) != std::u16string_view::npos)) {
        // "[^\n]" matches what "." does; only "[\n]" takes a line break.
        takes_line_break = takes_line_break || (p_[i + 1] == u'n' && !negated);
        i += 2;
      } else if (c == u'[') {
        const std::size_t length = ClassAt(i);
        i += length > 0 ? length : 1;
      } else {
        ++i;
      }
    }
    if (i >= p_.size()) return open + 1;
    multiline_ = multiline_ || takes_line_break;
    return i + 1;
  }

  Level level_ = Level::kMagic;
};

}  // namespace

VimPatternForms ReadVimPattern(std::u16string_view pattern) {
  Reader reader(pattern);
  reader.Read();

  std::vector<Edit> common;
  const Reader::Star start = reader.StarAt(reader.start_, Level::kMagic);
  if (start.literal) common.push_back({start.at, 1, u"\\*"});
  if (reader.trailing_backslash_) common.push_back({pattern.size() - 1, 1, u"\\\\"});

  VimPatternForms forms;
  forms.group_count = reader.group_count_;
  forms.lookaround = reader.lookaround_;
  forms.multiline = reader.multiline_;
  forms.wrappable = Apply(pattern, common);

  std::vector<Edit> attempt;
  // Vim's NFA engine forgets a \zs or \ze inside a lookaround; its
  // backtracking engine, which matches the same, keeps them.
  if (reader.lookaround_) attempt.push_back({0, reader.start_, u"\\%#=1"});
  attempt.insert(attempt.end(), common.begin(), common.end());
  for (const auto& [at, level] : reader.bounds_) attempt.push_back({at, 3, EmptyGroup(level)});
  forms.attempt = Apply(pattern, attempt);

  for (std::size_t k = 0; k < reader.groups_.size(); ++k) {
    const Group& group = reader.groups_[k];
    if (!group.closed) {
      forms.bounds.push_back(forms.attempt);
      forms.fails.push_back(forms.attempt);
      continue;
    }
    // \(X\) becomes \(\zs\%(X\)\ze\) and \(\%(\)\@!\%(X\)\): inside the
    // plain group X reads as it did, ^ and $ and alternatives included.
    std::vector<Edit> bounds = attempt;
    std::vector<Edit> fails = attempt;
    // Put before anything else at the same place.
    bounds.insert(bounds.begin(), Edit{group.open_end, 0, u"\\zs" + OpenPlain(group.open_level)});
    fails.insert(fails.begin(), Edit{group.open_end, 0, Never(group.open_level) + OpenPlain(group.open_level)});
    const Reader::Star star = reader.StarAt(group.open_end, group.open_level);
    if (star.literal) {
      bounds.push_back({star.at, 1, u"\\*"});
      fails.push_back({star.at, 1, u"\\*"});
    }
    bounds.push_back({group.close_start, 0, ClosePlain(group.close_level) + u"\\ze"});
    fails.push_back({group.close_start, 0, ClosePlain(group.close_level)});
    forms.bounds.push_back(Apply(pattern, std::move(bounds)));
    forms.fails.push_back(Apply(pattern, std::move(fails)));
  }
  return forms;
}

}  // namespace qx::adapters::vim
