// Test, Find all and Replace for C++, C, the shell, Vim script, Emacs Lisp,
// VBA and VBScript.

#include "analysis/code/code_support.h"
#include "base/utf16.h"

namespace qx::code {

namespace {

using catalogue::Flavor;
using Kind = convert::TemplatePiece::Kind;
using tree::NodeType;
using tree::PatternNode;

// --- C++ ---------------------------------------------------------------------

// std::regex's default format: $&, $`, $', $n and $$.
std::string CppFormat(const SnippetInput& in) {
  // Rebuilds the replacement from the pieces the flavor reads, in std::regex's format syntax.
  // Literal $ is doubled so it is not read as a reference. kOther pieces, and group pieces with no
  // CodeGroup, contribute nothing.
  const std::vector<convert::TemplatePiece> pieces = ReplacementPieces(in);
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const convert::TemplatePiece& piece = pieces[i];
    switch (piece.kind) {
      case Kind::kText:
        for (char c : Utf16ToUtf8(piece.text)) {
          if (c == '$') out += '$';
          out += c;
        }
        break;
      case Kind::kMatch: out += "$&"; break;
      case Kind::kBefore: out += "$`"; break;
      case Kind::kAfter: out += "$'"; break;
      case Kind::kGroup:
        if (const CodeGroup* group = PieceGroup(in, piece)) {
          // A one-digit group followed by text starting with a digit gets a leading zero. For
          // example, group 1 then "2" gives "$012" rather than "$12", which would name group 12.
          const bool digit_follows = i + 1 < pieces.size() && pieces[i + 1].kind == Kind::kText &&
                                     !pieces[i + 1].text.empty() && pieces[i + 1].text[0] >= u'0' &&
                                     pieces[i + 1].text[0] <= u'9';
          out += "$" + std::string(group->number < 10 && digit_follows ? "0" : "") + std::to_string(group->number);
        }
        break;
      case Kind::kOther: break;
    }
  }
  return out;
}

Snippet Cpp(const SnippetInput& in) {
  const std::string& id = catalogue::Info(in.flavor).id;
  // Every flavor except the ECMAScript one uses its catalogue id minus its first four characters
  // as the std::regex grammar constant name.
  const std::string grammar = in.flavor == Flavor::kCppEcmascript ? "ECMAScript" : id.substr(4);
  const bool wide = in.Has('w');
  const std::string w = wide ? "w" : "";
  const std::string L = wide ? "L" : "";
  std::vector<std::string> list{"std::regex::" + grammar};
  if (in.Has('i')) list.push_back("std::regex::icase");
  // multiline is passed only with the ECMAScript grammar, and it comes with a note about the C++17
  // requirement.
  if (in.Has('m') && grammar == "ECMAScript") {
    list.push_back("std::regex::multiline");
    in.Note("std::regex::multiline needs C++17");
  }
  if (wide) {
    in.Note("text is a std::wstring here (from UTF-8, say with std::wstring_convert, or as L\"…\"); its classes and "
            "icase are the C locale’s, ASCII, unless the regex is imbued with another");
  }
  // The flags argument is left out only when ECMAScript stands alone, since that is std::regex's
  // default. For example, with i it becomes ", std::regex::ECMAScript | std::regex::icase".
  const std::string flags = list.size() > 1 || grammar != "ECMAScript" ? ", " + Join(list, " | ") : "";
  Snippet s;
  // Only the find loop prints, so <iostream> is needed for find alone.
  if (in.operation == Operation::kFind) s.imports.push_back("#include <iostream>");
  s.imports.push_back("#include <regex>");
  s.imports.push_back("#include <string>");
  s.body.push_back("std::" + w + "regex re(" + Lit(in, in.pattern) + flags + ");");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("bool matched = std::regex_search(text, re);"); break;
    case Operation::kFind:
      // With w, every std:: type and stream gains the w prefix and every string literal gains the
      // L prefix, so the loop works on std::wstring text.
      s.body.push_back("for (std::" + w + "sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {");
      s.body.push_back("    const std::" + w + "smatch& match = *it;");
      s.body.push_back("    std::" + w + "cout << match.str() << " + L + "\" at \" << match.position() << " + L +
                       "\"\\n\";");
      for (const CodeGroup& group : in.groups) {
        s.body.push_back("    std::" + w + "cout << " + L + "\"  " + group.label + ": \" << match[" +
                         std::to_string(group.number) + "].str() << " + L + "\"\\n\";");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace:
      // Without global, format_first_only makes regex_replace change only the first match.
      s.body.push_back("std::" + w + "string result = std::regex_replace(text, re, " + Lit(in, CppFormat(in)) +
                       (in.global ? "" : ", std::regex_constants::format_first_only") + ");");
      break;
  }
  return s;
}

// --- C -----------------------------------------------------------------------

bool HasClassEscapesOrWordAnchors(const PatternNode& root) {
  // Walks the tree depth-first with an explicit stack. It stops with true at the first shorthand
  // node or word-boundary-type anchor, and otherwise visits every node.
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kShorthand) return true;
    if (node->type == NodeType::kAnchor) {
      switch (node->anchor_kind) {
        case tree::AnchorKind::kBoundary:
        case tree::AnchorKind::kNonBoundary:
        case tree::AnchorKind::kWordStart:
        case tree::AnchorKind::kWordEnd: return true;
        default: break;
      }
    }
    for (const PatternNode& child : node->children) stack.push_back(&child);
  }
  return false;
}

Snippet C(const SnippetInput& in) {
  std::vector<std::string> cflags;
  // POSIX BRE is the only flavor compiled without REG_EXTENDED. i maps to REG_ICASE and m maps to
  // REG_NEWLINE.
  if (in.flavor != Flavor::kPosixBre) cflags.push_back("REG_EXTENDED");
  if (in.Has('i')) cflags.push_back("REG_ICASE");
  if (in.Has('m')) cflags.push_back("REG_NEWLINE");
  // k sizes the generated regmatch_t array: one slot for the whole match plus one per group. For
  // example, two groups give m[3].
  const std::string k = std::to_string(in.groups.size() + 1);
  // Reads in.parsed->root, so this builder needs a parsed pattern.
  const bool gnu = HasClassEscapesOrWordAnchors(in.parsed->root);
  if (gnu) in.Note("\\w, \\s, \\d, \\b, \\< and \\> are GNU additions, which glibc and musl have and macOS’s libc doesn’t");
  Snippet s;
  s.imports.push_back("#include <regex.h>");
  // Every operation except kTest gets these includes and notes, because the find and replace loops
  // use mblen, printf and strncat.
  if (in.operation != Operation::kTest) {
    if (gnu) {
      in.Note("regexec doesn’t see the text before where it starts: searching on from a match, \\b and \\< can match "
              "right there (Quilvex shows them as in the whole text)");
    }
    in.Note("This steps over characters with mblen, so it needs setlocale(LC_ALL, \"\") (or a UTF-8 locale) first");
    s.imports.push_back("#include <stdio.h>");
    s.imports.push_back("#include <stdlib.h>");
    if (in.operation == Operation::kReplace) s.imports.push_back("#include <string.h>");
  }
  s.body.push_back("regex_t re;");
  s.body.push_back("if (regcomp(&re, " + Lit(in, in.pattern) + ", " + (cflags.empty() ? "0" : Join(cflags, " | ")) +
                   ") != 0) return 1;");
  // Test exits right after one regexec with no match array, and frees the compiled regex first.
  if (in.operation == Operation::kTest || in.operation == Operation::kTests) {
    s.body.push_back("int matched = regexec(&re, text, 0, NULL, 0) == 0;");
    s.body.push_back("regfree(&re);");
    return s;
  }
  const bool replace = in.operation == Operation::kReplace;
  if (replace) {
    in.Note("C has no replace: this copies the text, putting the replacement (as sed reads it: & and \\1 to \\9) for "
            "each match; result needs room for it");
    s.body.push_back("const char *replacement = " + Lit(in, Replacement(in)) + ";");
    // The replacement is built into a fixed buffer, as the note above says.
    s.body.push_back("char result[4096] = \"\";");
  }
  s.body.push_back("regmatch_t m[" + k + "];");
  s.body.push_back("const char *from = text, *last = NULL;");
  if (replace) s.body.push_back("const char *copied = text;");
  // After the first match, REG_NOTBOL keeps ^ from matching at later starts. An empty match at the
  // previous match's end is skipped by one multibyte character. Traced on "ab" with a*: "a" at 0
  // is reported, the empty match at 1 is skipped, and the empty match at 2 is reported.
  s.body.insert(s.body.end(), {"int eflags = 0;",
                               "while (regexec(&re, from, " + k + ", m, eflags) == 0) {",
                               "    const char *start = from + m[0].rm_so, *end = from + m[0].rm_eo;",
                               "    eflags = REG_NOTBOL;",
                               "    if (start == end && start == last) {",
                               "        if (*start == '\\0') break;",
                               "        from = start + mblen(start, MB_CUR_MAX);",
                               "        continue;",
                               "    }"});
  // A group is printed only when its rm_so is not negative, which is how regexec marks a group
  // that did not take part.
  if (!replace) {
    s.body.push_back("    printf(\"%.*s at %td\\n\", (int)(end - start), start, start - text);");
    for (const CodeGroup& group : in.groups) {
      const std::string n = std::to_string(group.number);
      s.body.push_back("    if (m[" + n + "].rm_so >= 0) printf(\"  " + group.label + ": %.*s\\n\", (int)(m[" + n +
                       "].rm_eo - m[" + n + "].rm_so), from + m[" + n + "].rm_so);");
    }
  } else {
    // The generated code copies the text before the match, then walks the replacement. & stands
    // for group 0 and \1 to \9 for a group, while any other backslash makes the next character
    // literal. Groups at or beyond k, or unset groups, add nothing.
    s.body.insert(s.body.end(),
                  {"    strncat(result, copied, start - copied);",
                   "    for (const char *r = replacement; *r; r++) {",
                   "        int g = *r == '&' ? 0 : *r == '\\\\' && r[1] >= '1' && r[1] <= '9' ? *++r - '0' : -1;",
                   "        if (g < 0) { if (*r == '\\\\' && r[1]) r++; strncat(result, r, 1); }",
                   "        else if (g < " + k + " && m[g].rm_so >= 0) strncat(result, from + m[g].rm_so, m[g].rm_eo - m[g].rm_so);",
                   "    }",
                   "    copied = end;"});
  }
  // After an empty match at the end of the text, the loop stops. After any other empty match,
  // `from` moves one character past it so the loop cannot stay in place.
  s.body.insert(s.body.end(), {"    last = end;", "    if (start == end && *end == '\\0') break;",
                               "    from = start == end ? end + mblen(end, MB_CUR_MAX) : end;"});
  // Without global, the loop ends after its first handled match.
  if (!in.global) s.body.push_back("    break;");
  s.body.push_back("}");
  // The text after the last match is appended once the loop ends.
  if (replace) s.body.push_back("strcat(result, copied);");
  s.body.push_back("regfree(&re);");
  return s;
}

// --- Shell -------------------------------------------------------------------

Snippet Shell(const SnippetInput& in) {
  // The note is added for every operation.
  in.Note("grep and sed read the text line by line: a pattern doesn’t match across a line break");
  const bool bre = in.flavor == Flavor::kPosixBre;
  // Every flavor except POSIX BRE gets grep -E or sed -E, that is, extended syntax.
  const std::string E = bre ? "" : "E";
  const std::string i = in.Has('i') ? "i" : "";
  Snippet s;
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests:
      s.body.push_back("if printf '%s\\n' \"$text\" | grep -q" + E + i + " " + Lit(in, in.pattern) +
                       "; then echo \"matched\"; fi");
      break;
    case Operation::kFind:
      if (!in.groups.empty()) in.Note("grep -o prints whole matches only, not groups");
      s.body.push_back("printf '%s\\n' \"$text\" | grep -o" + E + i + (in.global ? "" : " -m 1") + " " +
                       Lit(in, in.pattern));
      break;
    case Operation::kReplace: {
      const std::string replacement = Replacement(in);
      char delimiter = '/';
      // The delimiter is the first candidate found in neither the pattern nor the replacement. For
      // example, pattern "a/b" gives '|'. If every candidate appears, it stays '/'.
      for (char c : std::string_view("/|#,@%!~")) {
        if (in.pattern.find(c) == std::string::npos && replacement.find(c) == std::string::npos) {
          delimiter = c;
          break;
        }
      }
      if (in.Has('i')) in.Note("sed’s I flag, for ignoring case, is GNU sed’s; macOS’s sed has none");
      // For example, global with i gives "s|pattern|replacement|gI" when '|' is the delimiter
      // chosen.
      const std::string command = std::string("s") + delimiter + in.pattern + delimiter + replacement + delimiter +
                                  (in.global ? "g" : "") + (in.Has('i') ? "I" : "");
      s.body.push_back("result=$(printf '%s\\n' \"$text\" | sed" + std::string(bre ? "" : " -E") + " " +
                       Lit(in, command) + ")");
      break;
    }
  }
  return s;
}

// --- Vim script --------------------------------------------------------------

std::string EscapeSlashes(std::string_view text) {
  // A slash is escaped only after an even run of backslashes, that is, only when it is not already
  // escaped. "a/b" becomes "a\/b", "a\/b" stays the same, and "a\\/b" becomes "a\\\/b".
  std::string out;
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '/' && backslashes % 2 == 0) out += '\\';
    backslashes = c == '\\' ? backslashes + 1 : 0;
    out += c;
  }
  return out;
}

Snippet Vim(const SnippetInput& in) {
  std::string pattern = in.pattern;
  // \c is inserted after a leading \%#= engine selector so the selector stays first. For example,
  // "\%#=1abc" becomes "\%#=1\cabc", and a pattern with no selector gets \c at its start.
  if (in.Has('i')) {
    std::size_t at = 0;
    for (std::string_view selector : {"\\%#=0", "\\%#=1", "\\%#=2"}) {
      if (pattern.starts_with(selector)) at = selector.size();
    }
    pattern.insert(at, "\\c");
  }
  Snippet s;
  s.body.push_back("let pattern = " + Lit(in, pattern));
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("let matched = search(pattern, 'nw') > 0"); break;
    case Operation::kFind:
      // The first search uses 'c' so that a match at the cursor's starting point (1,1) is
      // accepted. 'W' stops at the end of the buffer instead of wrapping, which is what ends the
      // loop.
      s.body.insert(s.body.end(), {"\" Each match: its line, its column, and its text (within its first line)",
                                   "call cursor(1, 1)", "let flags = 'cW'", "while search(pattern, flags) > 0",
                                   "  let [lnum, col] = [line('.'), col('.')]",
                                   "  echo lnum .. ':' .. col .. ' ' .. matchstr(getline(lnum), pattern, col - 1)"});
      if (!in.groups.empty()) {
        s.body.insert(s.body.end(), {"  \" Its groups (those within its first line)",
                                     "  let groups = matchlist(getline(lnum), pattern, col - 1)",
                                     "  for i in range(1, " + std::to_string(in.groups.size()) + ")",
                                     "    echo '  ' .. i .. ': ' .. get(groups, i, '')", "  endfor"});
      }
      // With global, searches continue from the cursor. Without it, each line's first match is
      // followed by a jump to the next line's start, and the loop ends after the last line.
      if (in.global) {
        s.body.push_back("  let flags = 'W'");
      } else {
        s.body.insert(s.body.end(), {"  \" Without g, as :s: the first match in each line",
                                     "  if lnum == line('$') | break | endif", "  call cursor(lnum + 1, 1)",
                                     "  let flags = 'cW'"});
      }
      s.body.push_back("endwhile");
      break;
    case Operation::kReplace: {
      const std::string replacement = Replacement(in);
      const std::string g = in.global ? "g" : "";
      // When HasControl holds for either string, both go through variables and execute, with
      // escape() adding the slashes. Otherwise a literal :%s line is written with EscapeSlashes.
      if (HasControl(pattern) || HasControl(replacement)) {
        s.body.push_back("let replacement = " + Lit(in, replacement));
        s.body.push_back("execute '%s/' .. escape(pattern, '/') .. '/' .. escape(replacement, '/') .. '/" + g + "e'");
      } else {
        s.body.push_back("\" Every line; e: no error when nothing matches");
        s.body.push_back("%s/" + EscapeSlashes(pattern) + "/" + EscapeSlashes(replacement) + "/" + g + "e");
      }
      break;
    }
  }
  return s;
}

// --- Emacs Lisp --------------------------------------------------------------

Snippet Elisp(const SnippetInput& in) {
  // i turns on case-fold-search only when the pattern has no ASCII capital. For example, "abc"
  // with i gives t, while "Abc" with i gives nil.
  bool capital = false;
  for (char c : in.pattern) capital = capital || (c >= 'A' && c <= 'Z');
  const std::string fold = in.Has('i') && !capital ? "t" : "nil";
  const std::vector<std::string> buffer = {"(with-temp-buffer", "  (insert text)", "  (goto-char (point-min))",
                                           "  (let ((case-fold-search " + fold + "))"};
  const std::string re = Lit(in, in.pattern);
  Snippet s;
  // Indents the shared buffer lines by two spaces so they nest inside the setq form.
  auto indented_buffer = [&] {
    for (const std::string& line : buffer) s.body.push_back("  " + line);
  };
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests:
      s.body.push_back("(setq matched");
      indented_buffer();
      // The four closing parentheses end re-search-forward, the let, with-temp-buffer and setq.
      s.body.push_back("      (re-search-forward " + re + " nil t))))");
      break;
    case Operation::kFind:
      s.body = buffer;
      s.body.push_back("    ;; Each match; after an empty one, a character on, so it isn’t found again.");
      s.body.push_back("    (let ((done nil))");
      s.body.push_back("      (while (and (not done) (re-search-forward " + re + " nil t))");
      // The buffer starts at position 1, so 1- turns match-beginning into a 0-based offset.
      s.body.push_back("        (princ (format \"%s at %d\\n\" (match-string 0) (1- (match-beginning 0))))");
      for (const CodeGroup& group : in.groups) {
        s.body.push_back("        (princ (format \"  " + group.label + ": %s\\n\" (or (match-string " +
                         std::to_string(group.number) + ") \"\")))");
      }
      // After an empty match, the loop moves one character on, or stops when it is already at the
      // end of the buffer.
      s.body.push_back("        (when (= (match-beginning 0) (match-end 0))");
      s.body.push_back("          (if (eobp) (setq done t) (forward-char 1)))))))");
      break;
    case Operation::kReplace: {
      const std::string repl = Lit(in, Replacement(in));
      s.body.push_back("(setq result");
      indented_buffer();
      if (in.global) {
        s.body.insert(s.body.end(), {"      (let ((done nil))",
                                     "        (while (and (not done) (re-search-forward " + re + " nil t))",
                                     "          (let ((empty (= (match-beginning 0) (match-end 0))))",
                                     "            (replace-match " + repl + " (not case-fold-search))",
                                     "            ;; After an empty match, a character on, so it isn’t found again.",
                                     "            (when empty (if (eobp) (setq done t) (forward-char 1)))))))"});
      } else {
        s.body.push_back("      (when (re-search-forward " + re + " nil t)");
        s.body.push_back("        (replace-match " + repl + " (not case-fold-search))))");
      }
      // The edited buffer's contents become the value assigned to result.
      s.body.push_back("    (buffer-string)))");
      break;
    }
  }
  return s;
}

// --- VBA and VBScript --------------------------------------------------------

Snippet VbaOrVbscript(const SnippetInput& in) {
  const bool vba = in.language == Language::kVba;
  const std::string print = vba ? "Debug.Print" : "WScript.Echo";
  Snippet s;
  // VBA binds VBScript.RegExp late through CreateObject, while VBScript can create a RegExp
  // directly with New.
  if (vba) {
    s.body.push_back("Dim re As Object");
    s.body.push_back("Set re = CreateObject(\"VBScript.RegExp\")");
  } else {
    s.body.push_back("Set re = New RegExp");
  }
  s.body.push_back("re.Pattern = " + Lit(in, in.pattern));
  const bool test = in.operation == Operation::kTest || in.operation == Operation::kTests;
  // Global is set only for find and replace, so Test checks for any match however the flag is set.
  if (in.global && !test) s.body.push_back("re.Global = True");
  if (in.Has('i')) s.body.push_back("re.IgnoreCase = True");
  if (in.Has('m')) s.body.push_back("re.MultiLine = True");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests:
      if (vba) s.body.push_back("Dim matched As Boolean");
      s.body.push_back("matched = re.Test(text)");
      break;
    case Operation::kFind:
      if (vba) s.body.push_back("Dim m As Object");
      s.body.push_back("For Each m In re.Execute(text)");
      s.body.push_back("    " + print + " m.Value & \" at \" & m.FirstIndex");
      for (const CodeGroup& group : in.groups) {
        // SubMatches is zero-based, so group n is read as SubMatches(n - 1).
        s.body.push_back("    " + print + " \"  " + group.label + ": \" & m.SubMatches(" +
                         std::to_string(group.number - 1) + ")");
      }
      s.body.push_back("Next");
      break;
    case Operation::kReplace:
      if (vba) s.body.push_back("Dim result As String");
      // This is the only native template given the replacement with its escapes decoded. The
      // others get it as written.
      s.body.push_back("result = re.Replace(text, " + Lit(in, DecodedReplacement(in)) + ")");
      break;
  }
  return s;
}

}  // namespace

// Languages outside this family get an empty Snippet.
Snippet NativeSnippet(const SnippetInput& in) {
  switch (in.language) {
    case Language::kCpp: return Cpp(in);
    case Language::kC: return C(in);
    case Language::kShell: return Shell(in);
    case Language::kVim: return Vim(in);
    case Language::kElisp: return Elisp(in);
    case Language::kVba:
    case Language::kVbscript: return VbaOrVbscript(in);
    default: return {};
  }
}

}  // namespace qx::code
