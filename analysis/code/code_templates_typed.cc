// Test, Find all and Replace for Java, Kotlin, C#, F#, Visual Basic,
// PowerShell, Go, Rust and Swift.

#include "analysis/code/code_support.h"
#include "base/utf16.h"

namespace qx::code {

namespace {

using Kind = convert::TemplatePiece::Kind;

// Args builds the trailing option argument for a constructor call; it returns an empty string when
// there are no options, so the call keeps a single argument, and otherwise returns a leading comma
// plus the joined names, e.g. {"A", "B"} with " | " gives ", A | B".
std::string Args(const std::vector<std::string>& options, std::string_view separator) {
  return options.empty() ? "" : ", " + Join(options, separator);
}

// --- Java and Kotlin ---------------------------------------------------------

Snippet Java(const SnippetInput& in) {
  // Options are collected in the table's order, so the generated flag expression always lists them
  // in that order, whatever order the letters had in the input.
  std::vector<std::string> options;
  const std::pair<char, const char*> kOptions[] = {
      {'i', "Pattern.CASE_INSENSITIVE"}, {'u', "Pattern.UNICODE_CASE"}, {'m', "Pattern.MULTILINE"},
      {'s', "Pattern.DOTALL"},           {'x', "Pattern.COMMENTS"},     {'U', "Pattern.UNICODE_CHARACTER_CLASS"},
      {'d', "Pattern.UNIX_LINES"}};
  // Letters that have no entry in the table are dropped without any note.
  for (const auto& [letter, name] : kOptions) {
    if (in.Has(letter)) options.push_back(name);
  }
  Snippet s;
  // Only the Find body names the Matcher type, so the Matcher import is added just for that
  // operation, while Pattern is needed by every operation.
  if (in.operation == Operation::kFind) s.imports.push_back("import java.util.regex.Matcher;");
  s.imports.push_back("import java.util.regex.Pattern;");
  s.body.push_back("Pattern pattern = Pattern.compile(" + Lit(in, in.pattern) + Args(options, " | ") + ");");
  switch (in.operation) {
    case Operation::kTest:
    // Test and Tests share one body, and find() reports a match anywhere in the text rather than
    // requiring the whole text to match.
    case Operation::kTests: s.body.push_back("boolean matched = pattern.matcher(text).find();"); break;
    case Operation::kFind:
      s.body.push_back("Matcher matcher = pattern.matcher(text);");
      s.body.push_back("while (matcher.find()) {");
      s.body.push_back("    System.out.println(matcher.group() + \" at \" + matcher.start());");
      for (const CodeGroup& group : in.groups) {
        // Named groups are looked up by a quoted name and the others by number, so group 2 becomes
        // matcher.group(2) and a group named "y" becomes matcher.group("y").
        const std::string key = group.name ? "\"" + *group.name + "\"" : std::to_string(group.number);
        s.body.push_back("    System.out.println(\"  " + group.label + ": \" + matcher.group(" + key + "));");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace:
      // The global flag chooses between replaceAll and replaceFirst, and the replacement is
      // decoded before it is quoted as a Java literal.
      s.body.push_back(std::string("String result = pattern.matcher(text).") + (in.global ? "replaceAll" : "replaceFirst") +
                       "(" + Lit(in, DecodedReplacement(in)) + ");");
      break;
  }
  return s;
}

Snippet Kotlin(const SnippetInput& in) {
  std::vector<std::string> options;
  // This table has no 'U' or 'u' entry; 'U' is instead added as an inline (?U) at the front of the
  // pattern string, and 'u' is dropped.
  const std::pair<char, const char*> kOptions[] = {{'i', "RegexOption.IGNORE_CASE"},
                                                   {'m', "RegexOption.MULTILINE"},
                                                   {'s', "RegexOption.DOT_MATCHES_ALL"},
                                                   {'x', "RegexOption.COMMENTS"},
                                                   {'d', "RegexOption.UNIX_LINES"}};
  for (const auto& [letter, name] : kOptions) {
    if (in.Has(letter)) options.push_back(name);
  }
  std::string opts;
  // A Kotlin Regex takes either one RegexOption or a Set of them, so a single option is passed
  // bare and two or more are wrapped, e.g. i and m give ", setOf(RegexOption.IGNORE_CASE,
  // RegexOption.MULTILINE)".
  if (options.size() == 1) opts = ", " + options[0];
  else if (options.size() > 1) opts = ", setOf(" + Join(options, ", ") + ")";
  Snippet s;
  s.body.push_back("val regex = Regex(" + Lit(in, (in.Has('U') ? "(?U)" : "") + in.pattern) + opts + ")");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("val matched = regex.containsMatchIn(text)"); break;
    case Operation::kFind:
      s.body.push_back("for (match in regex.findAll(text)) {");
      s.body.push_back("    println(\"${match.value} at ${match.range.first}\")");
      for (const CodeGroup& group : in.groups) {
        // A named group can be absent from match.groups, so the generated code falls back to an
        // empty string through ?. and ?:, whereas numbered groups are read from groupValues.
        if (group.name) {
          s.body.push_back("    println(\"  " + *group.name + ": ${match.groups[\"" + *group.name +
                           "\"]?.value ?: \"\"}\")");
        } else {
          const std::string n = std::to_string(group.number);
          s.body.push_back("    println(\"  " + n + ": ${match.groupValues[" + n + "]}\")");
        }
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace:
      // The global flag selects replace, which replaces every match, or replaceFirst; both take
      // the text as their first argument.
      s.body.push_back(std::string("val result = regex.") + (in.global ? "replace" : "replaceFirst") + "(text, " +
                       Lit(in, DecodedReplacement(in)) + ")");
      break;
  }
  return s;
}

// --- .NET --------------------------------------------------------------------

std::vector<std::string> DotnetOptionNames(const SnippetInput& in) {
  // These option names are shared by C#, F#, Visual Basic and PowerShell, and each caller applies
  // its own qualifying and joining.
  std::vector<std::string> names;
  const std::pair<char, const char*> kOptions[] = {{'i', "IgnoreCase"},      {'m', "Multiline"},
                                                   {'s', "Singleline"},      {'x', "IgnorePatternWhitespace"},
                                                   {'n', "ExplicitCapture"}, {'r', "RightToLeft"}};
  for (const auto& [letter, name] : kOptions) {
    if (in.Has(letter)) names.push_back(name);
  }
  return names;
}

// Taking the vector by value lets the prefix be added in place on a copy and returned, leaving the
// caller's list unchanged.
std::vector<std::string> Qualified(std::vector<std::string> names) {
  for (std::string& name : names) name = "RegexOptions." + name;
  return names;
}

std::string DotnetKey(const CodeGroup& group) {
  // Named groups become a quoted string key and numbered groups a bare integer, and both forms
  // index Groups in the .NET languages that call this.
  return group.name ? "\"" + *group.name + "\"" : std::to_string(group.number);
}

Snippet Csharp(const SnippetInput& in) {
  Snippet s;
  // Console is only used by the Find loop, so the System using line is added only for that
  // operation.
  if (in.operation == Operation::kFind) s.imports.push_back("using System;");
  s.imports.push_back("using System.Text.RegularExpressions;");
  // C# combines flag enum values with |, so two options give ", RegexOptions.IgnoreCase |
  // RegexOptions.Multiline".
  s.body.push_back("var regex = new Regex(" + Lit(in, in.pattern) + Args(Qualified(DotnetOptionNames(in)), " | ") + ");");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("bool matched = regex.IsMatch(text);"); break;
    case Operation::kFind:
      s.body.push_back("foreach (Match match in regex.Matches(text))");
      s.body.push_back("{");
      s.body.push_back("    Console.WriteLine($\"{match.Value} at {match.Index}\");");
      for (const CodeGroup& group : in.groups) {
        s.body.push_back("    Console.WriteLine($\"  " + group.label + ": {match.Groups[" + DotnetKey(group) +
                         "].Value}\");");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace:
      // For a non-global replace the count argument 1 limits Regex.Replace to the first match; a
      // global replace omits the count.
      s.body.push_back("string result = regex.Replace(text, " + Lit(in, DecodedReplacement(in)) +
                       (in.global ? "" : ", 1") + ");");
      break;
  }
  return s;
}

Snippet Fsharp(const SnippetInput& in) {
  Snippet s;
  s.imports.push_back("open System.Text.RegularExpressions");
  // F# combines enum flags with the ||| operator rather than |.
  s.body.push_back("let regex = Regex(" + Lit(in, in.pattern) + Args(Qualified(DotnetOptionNames(in)), " ||| ") + ")");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("let matched = regex.IsMatch(text)"); break;
    case Operation::kFind:
      // The F# loop has no closing line because its body is delimited by indentation alone.
      s.body.push_back("for m in regex.Matches(text) do");
      s.body.push_back("    printfn \"%s at %d\" m.Value m.Index");
      for (const CodeGroup& group : in.groups) {
        s.body.push_back("    printfn \"  " + group.label + ": %s\" m.Groups.[" + DotnetKey(group) + "].Value");
      }
      break;
    case Operation::kReplace:
      s.body.push_back("let result = regex.Replace(text, " + Lit(in, DecodedReplacement(in)) +
                       (in.global ? "" : ", 1") + ")");
      break;
  }
  return s;
}

Snippet VisualBasic(const SnippetInput& in) {
  Snippet s;
  s.imports.push_back("Imports System.Text.RegularExpressions");
  // Visual Basic combines enum flags with the Or keyword.
  s.body.push_back("Dim regex As New Regex(" + Lit(in, in.pattern) + Args(Qualified(DotnetOptionNames(in)), " Or ") + ")");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("Dim matched As Boolean = regex.IsMatch(text)"); break;
    case Operation::kFind:
      s.body.push_back("For Each match As Match In regex.Matches(text)");
      s.body.push_back("    Console.WriteLine($\"{match.Value} at {match.Index}\")");
      for (const CodeGroup& group : in.groups) {
        s.body.push_back("    Console.WriteLine($\"  " + group.label + ": {match.Groups(" + DotnetKey(group) +
                         ").Value}\")");
      }
      s.body.push_back("Next");
      break;
    case Operation::kReplace:
      s.body.push_back("Dim result As String = regex.Replace(text, " + Lit(in, DecodedReplacement(in)) +
                       (in.global ? "" : ", 1") + ")");
      break;
  }
  return s;
}

Snippet Powershell(const SnippetInput& in) {
  Snippet s;
  const std::vector<std::string> names = DotnetOptionNames(in);
  // PowerShell receives the bare option names as one comma-separated string, e.g. 'IgnoreCase,
  // Multiline', which PowerShell converts to the combined RegexOptions value, so no qualifying
  // with Qualified is needed here.
  s.body.push_back("$regex = [regex]::new(" + Lit(in, in.pattern) + (names.empty() ? "" : ", '" + Join(names, ", ") + "'") +
                   ")");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("$matched = $regex.IsMatch($text)"); break;
    case Operation::kFind:
      s.body.push_back("foreach ($match in $regex.Matches($text)) {");
      s.body.push_back("    \"$($match.Value) at $($match.Index)\"");
      for (const CodeGroup& group : in.groups) {
        // Named group keys are single-quoted for PowerShell instead of going through DotnetKey's
        // double quotes.
        const std::string key = group.name ? "'" + *group.name + "'" : std::to_string(group.number);
        s.body.push_back("    \"  " + group.label + ": $($match.Groups[" + key + "].Value)\"");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace:
      s.body.push_back("$result = $regex.Replace($text, " + Lit(in, DecodedReplacement(in)) +
                       (in.global ? "" : ", 1") + ")");
      break;
  }
  return s;
}

// --- Go ----------------------------------------------------------------------

Snippet Go(const SnippetInput& in) {
  std::string prefix;
  // The flags Go carries inline are gathered in the order i, m, s, U and placed in one group
  // before the pattern, so i and s together give "(?is)" followed by the pattern.
  for (char letter : std::string_view("imsU")) {
    if (in.Has(letter)) prefix += letter;
  }
  if (!prefix.empty()) prefix = "(?" + prefix + ")";
  Snippet s;
  const std::string first = "re := regexp.MustCompile(" + Lit(in, prefix + in.pattern) + ")";
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests:
      // Each case assigns imports and body outright instead of appending, and fmt is listed only
      // for Find because only that body prints.
      s.imports = {"regexp"};
      s.body = {first, "matched := re.MatchString(text)"};
      break;
    case Operation::kFind:
      s.imports = {"fmt", "regexp"};
      // The index slice holds a start and end pair for each group, and the generated closure
      // returns an empty string for a group that did not take part, where the pair holds -1.
      s.body = {first,
                "for _, loc := range re.FindAllStringSubmatchIndex(text, -1) {",
                "\tgroup := func(i int) string {",
                "\t\tif loc[2*i] < 0 {",
                "\t\t\treturn \"\"",
                "\t\t}",
                "\t\treturn text[loc[2*i]:loc[2*i+1]]",
                "\t}",
                "\tfmt.Printf(\"%s at %d\\n\", group(0), loc[0])"};
      for (const CodeGroup& group : in.groups) {
        // Named groups are turned into numbers at run time with SubexpIndex, so the same group
        // closure serves both kinds.
        const std::string index =
            group.name ? "re.SubexpIndex(\"" + *group.name + "\")" : std::to_string(group.number);
        s.body.push_back("\tfmt.Printf(\"  " + group.label + ": %s\\n\", group(" + index + "))");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace:
      s.imports = {"regexp"};
      s.body.push_back(first);
      if (in.global) {
        s.body.push_back("result := re.ReplaceAllString(text, " + Lit(in, DecodedReplacement(in)) + ")");
      } else {
        // The non-global case finds only the first match's indices, expands the template against
        // that match alone and splices the result between the text before loc[0] and the text
        // after loc[1]; when there is no match the text is returned unchanged.
        s.body.push_back("// Go has no replace-first, so expand the replacement for the first match only.");
        s.body.push_back("result := text");
        s.body.push_back("if loc := re.FindStringSubmatchIndex(text); loc != nil {");
        s.body.push_back("\tresult = text[:loc[0]] + string(re.ExpandString(nil, " + Lit(in, DecodedReplacement(in)) +
                         ", text, loc)) + text[loc[1]:]");
        s.body.push_back("}");
      }
      break;
  }
  return s;
}

// --- Rust --------------------------------------------------------------------

Snippet Rust(const SnippetInput& in) {
  // The dependency note is issued on every call, whatever the operation.
  in.Note("This needs the regex crate: regex = \"1\" under [dependencies] in Cargo.toml");
  std::string prefix;
  // Rust's inline flags are gathered in the order i, m, s, U, x, R, so m and x give a "(?mx)"
  // prefix.
  for (char letter : std::string_view("imsUxR")) {
    if (in.Has(letter)) prefix += letter;
  }
  if (!prefix.empty()) prefix = "(?" + prefix + ")";
  Snippet s;
  s.imports.push_back("use regex::Regex;");
  s.body.push_back("let re = Regex::new(" + Lit(in, prefix + in.pattern) + ").unwrap();");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("let matched = re.is_match(text);"); break;
    case Operation::kFind:
      s.body.push_back("for caps in re.captures_iter(text) {");
      // Group 0 is always present in a capture set, so unwrapping it cannot fail, while the other
      // groups go through map_or to print an empty string when unmatched.
      s.body.push_back("    let m = caps.get(0).unwrap();");
      s.body.push_back("    println!(\"{} at {}\", m.as_str(), m.start());");
      for (const CodeGroup& group : in.groups) {
        const std::string get =
            group.name ? "name(\"" + *group.name + "\")" : "get(" + std::to_string(group.number) + ")";
        s.body.push_back("    println!(\"  " + group.label + ": {}\", caps." + get + ".map_or(\"\", |m| m.as_str()));");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace:
      // In Rust, replace handles only the first match and replace_all every match, which matches
      // the global flag directly.
      s.body.push_back(std::string("let result = re.") + (in.global ? "replace_all" : "replace") + "(text, " +
                       Lit(in, DecodedReplacement(in)) + ");");
      break;
  }
  return s;
}

// --- Swift -------------------------------------------------------------------

std::string SwiftGroupValue(const CodeGroup& group) {
  return group.name ? "match.output[\"" + *group.name + "\"]?.substring ?? \"\""
                    : "match.output[" + std::to_string(group.number) + "].substring ?? \"\"";
}

std::string SwiftTextInside(std::string_view text) {
  const std::string quoted = StringLiteral(Language::kRust, std::string(text) + "\x01");
  // The normal string's escapes, without the quotes and the forced control.
  std::string inside = quoted.substr(1, quoted.size() - 2);
  return inside.substr(0, inside.size() - std::string("\\u{1}").size());
}

Snippet Swift(const SnippetInput& in) {
  std::string prefix;
  // Only x and n go into an inline prefix, and the other letters become chained Regex modifier
  // calls below.
  for (char letter : std::string_view("xn")) {
    if (in.Has(letter)) prefix += letter;
  }
  if (!prefix.empty()) prefix = "(?" + prefix + ")";
  std::string modifiers;
  const std::pair<char, const char*> kModifiers[] = {{'i', ".ignoresCase()"},
                                                     {'m', ".anchorsMatchLineEndings()"},
                                                     {'s', ".dotMatchesNewlines()"},
                                                     {'U', ".repetitionBehavior(.reluctant)"},
                                                     {'u', ".matchingSemantics(.unicodeScalar)"},
                                                     {'w', ".wordBoundaryKind(.simple)"}};
  // Modifiers are appended in table order, so i and s give ".ignoresCase().dotMatchesNewlines()"
  // after the constructor.
  for (const auto& [letter, name] : kModifiers) {
    if (in.Has(letter)) modifiers += name;
  }
  Snippet s;
  s.body.push_back("let regex = try! Regex(" + Lit(in, prefix + in.pattern) + ")" + modifiers);
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("let matched = text.contains(regex)"); break;
    case Operation::kFind:
      s.body.push_back("for match in text.matches(of: regex) {");
      // The reported position is the character distance from the start of the text rather than a
      // byte offset.
      s.body.push_back(
          "    print(\"\\(text[match.range]) at \\(text.distance(from: text.startIndex, to: match.range.lowerBound))\")");
      for (const CodeGroup& group : in.groups) {
        s.body.push_back("    print(\"  " + group.label + ": \\(" + SwiftGroupValue(group) + ")\")");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace: {
      std::vector<convert::TemplatePiece> pieces;
      // Parsed template pieces are used when present; otherwise a decoded replacement becomes a
      // single text piece, and with neither the list is empty, which counts as plain text and
      // yields an empty replacement string.
      if (in.swift_replacement) {
        pieces = *in.swift_replacement;
      } else if (in.replacement16) {
        convert::TemplatePiece text;
        text.text = Utf8ToUtf16(DecodedReplacement(in));
        pieces.push_back(std::move(text));
      }
      // The pieces are scanned once to learn whether any piece needs the match, collecting the
      // joined text along the way for the plain case.
      bool only_text = true;
      std::string text;
      for (const convert::TemplatePiece& piece : pieces) {
        if (piece.kind != Kind::kText) only_text = false;
        else text += Utf16ToUtf8(piece.text);
      }
      const std::string limit = in.global ? "" : ", maxReplacements: 1";
      // A replacement made only of text is passed as an ordinary string literal, so no closure is
      // generated.
      if (only_text) {
        s.body.push_back("let result = text.replacing(regex, with: " + Lit(in, text) + limit + ")");
        break;
      }
      // Otherwise each piece is spliced into the body of one Swift string literal, with text
      // pieces escaped and match-dependent pieces written as interpolations.
      std::string inside;
      for (const convert::TemplatePiece& piece : pieces) {
        switch (piece.kind) {
          case Kind::kText: inside += SwiftTextInside(Utf16ToUtf8(piece.text)); break;
          case Kind::kMatch: inside += "\\(text[match.range])"; break;
          case Kind::kBefore: inside += "\\(text[..<match.range.lowerBound])"; break;
          case Kind::kAfter: inside += "\\(text[match.range.upperBound...])"; break;
          case Kind::kGroup: {
            // The group with the same label: the source's groups are in.groups.
            const std::string label = piece.name ? Utf16ToUtf8(*piece.name) : std::to_string(piece.group);
            for (const CodeGroup& group : in.groups) {
              if (group.label == label) inside += "\\(" + SwiftGroupValue(group) + ")";
            }
            break;
          }
          // Pieces of another kind add nothing to the string and only produce a note naming what
          // is missing.
          case Kind::kOther: in.Note("Swift’s closure here has no " + Utf16ToUtf8(piece.what)); break;
        }
      }
      // The limit sits inside the replacing call before the trailing closure, so a non-global
      // replace stops after one match.
      s.body.push_back(std::string("let result = text.replacing(regex") + limit + ") { match in");
      s.body.push_back("    \"" + inside + "\"");
      s.body.push_back("}");
      break;
    }
  }
  return s;
}

}  // namespace

// The language chooses the generator, and any language not listed yields an empty Snippet with no
// imports and no body.
Snippet TypedSnippet(const SnippetInput& in) {
  switch (in.language) {
    case Language::kJava: return Java(in);
    case Language::kKotlin: return Kotlin(in);
    case Language::kCsharp: return Csharp(in);
    case Language::kFsharp: return Fsharp(in);
    case Language::kVb: return VisualBasic(in);
    case Language::kPowershell: return Powershell(in);
    case Language::kGo: return Go(in);
    case Language::kRust: return Rust(in);
    case Language::kSwift: return Swift(in);
    default: return {};
  }
}

}  // namespace qx::code
