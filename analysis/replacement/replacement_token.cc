/*
 * Turns replacement tokens into the JSON the page reads. TokenKindName and CaseModeName map each
 * enum value to its fixed page name. TokenToJson always writes kind, start and end, then only the
 * fields that token's kind carries, with each group written by GroupJson as {number, name?}.
 * TokensToJson maps a whole list, in order, into one array.
 */
#include "analysis/replacement/replacement_token.h"

#include "analysis/tree/tree_json.h"

namespace qx::replacement {

// Every enumerator has its own case and there is no default, so control reaches the end only for a
// value outside the enum, which is treated as impossible.
std::u16string_view TokenKindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::kText: return u"text";
    case TokenKind::kEscape: return u"escape";
    case TokenKind::kEscaped: return u"escaped";
    case TokenKind::kDollar: return u"dollar";
    case TokenKind::kPercent: return u"percent";
    case TokenKind::kBackslash: return u"backslash";
    case TokenKind::kMatch: return u"match";
    case TokenKind::kBefore: return u"before";
    case TokenKind::kAfter: return u"after";
    case TokenKind::kInput: return u"input";
    case TokenKind::kLast: return u"last";
    case TokenKind::kHighest: return u"highest";
    case TokenKind::kClosed: return u"closed";
    case TokenKind::kMark: return u"mark";
    case TokenKind::kGroup: return u"group";
    case TokenKind::kMissing: return u"missing";
    case TokenKind::kMissingName: return u"missing-name";
    case TokenKind::kUnknown: return u"unknown";
    case TokenKind::kNumberedIgnored: return u"numbered-ignored";
    case TokenKind::kLiteralRef: return u"literal-ref";
    case TokenKind::kCase: return u"case";
    case TokenKind::kConditional: return u"conditional";
    case TokenKind::kVariable: return u"variable";
    case TokenKind::kTilde: return u"tilde";
    case TokenKind::kExpression: return u"expression";
    case TokenKind::kQuery: return u"query";
    case TokenKind::kInvalid: return u"invalid";
  }
  __builtin_unreachable();
}

std::u16string_view CaseModeName(CaseMode mode) {
  switch (mode) {
    case CaseMode::kUpper: return u"upper";
    case CaseMode::kLower: return u"lower";
    case CaseMode::kUpperNext: return u"upperNext";
    case CaseMode::kLowerNext: return u"lowerNext";
    case CaseMode::kFold: return u"fold";
    case CaseMode::kQuote: return u"quote";
    case CaseMode::kEnd: return u"end";
  }
  __builtin_unreachable();
}

namespace {

// An unnamed group gets no "name" key at all, rather than a null one.
json::Value GroupJson(const tree::GroupEntry& group) {
  json::Value out = json::Object();
  out.Set(u"number", group.number);
  if (group.name) out.Set(u"name", *group.name);
  return out;
}

}  // namespace

// Optional fields are left out when empty. For example, a by-name reference to group 2 named y,
// with group 5 sharing the name, comes out as
// {"kind":"group","start":…,"end":…,"group":{"number":2,"name":"y"},"byName":true,"others":[{"number":5}]}.
json::Value TokenToJson(const ReplacementToken& token) {
  json::Value out = json::Object();
  out.Set(u"kind", TokenKindName(token.kind));
  out.Set(u"start", token.start);
  out.Set(u"end", token.end);
  switch (token.kind) {
    case TokenKind::kText:
    case TokenKind::kEscaped:
      out.Set(u"value", token.value);
      break;
    case TokenKind::kEscape:
      out.Set(u"value", token.value);
      out.Set(u"name", token.name);
      break;
    case TokenKind::kLiteralRef:
      out.Set(u"value", token.value);
      out.Set(u"reason", token.reason);
      break;
    case TokenKind::kGroup: {
      if (token.group) out.Set(u"group", GroupJson(*token.group));
      // "byName" is written only when true, so a numbered reference has no such key.
      if (token.by_name) out.Set(u"byName", true);
      if (!token.others.empty()) {
        json::Array others;
        for (const tree::GroupEntry& other : token.others) others.push_back(GroupJson(other));
        out.Set(u"others", std::move(others));
      }
      break;
    }
    case TokenKind::kMissing:
    case TokenKind::kUnknown:
    case TokenKind::kNumberedIgnored:
      // An absent ref is written as the empty string, so these three kinds always carry a "ref"
      // key.
      out.Set(u"ref", token.ref.value_or(u""));
      break;
    case TokenKind::kMissingName:
    case TokenKind::kVariable:
      out.Set(u"name", token.name);
      break;
    case TokenKind::kCase:
      if (token.mode) out.Set(u"mode", CaseModeName(*token.mode));
      // A `which` of 0 means no Vim letter. Otherwise it becomes a one-character string such as
      // "U", and it can appear alongside "mode".
      if (token.which != 0) out.Set(u"which", std::u16string(1, token.which));
      break;
    case TokenKind::kConditional:
      if (token.group) out.Set(u"group", GroupJson(*token.group));
      // "set" is absent for the `${N:-unset}` form, but "unset" is always written, even when
      // empty.
      if (token.set) out.Set(u"set", *token.set);
      out.Set(u"unset", token.unset);
      break;
    case TokenKind::kInvalid:
      if (token.message) out.Set(u"message", *token.message);
      if (token.ref) out.Set(u"ref", *token.ref);
      if (token.text) out.Set(u"text", *token.text);
      break;
    // These kinds mean what their name says, so their JSON is kind, start and end only.
    case TokenKind::kDollar:
    case TokenKind::kPercent:
    case TokenKind::kBackslash:
    case TokenKind::kMatch:
    case TokenKind::kBefore:
    case TokenKind::kAfter:
    case TokenKind::kInput:
    case TokenKind::kLast:
    case TokenKind::kHighest:
    case TokenKind::kClosed:
    case TokenKind::kMark:
    case TokenKind::kTilde:
    case TokenKind::kExpression:
    case TokenKind::kQuery:
      break;
  }
  return out;
}

json::Value TokensToJson(const std::vector<ReplacementToken>& tokens) {
  json::Array out;
  out.reserve(tokens.size());
  for (const ReplacementToken& token : tokens) out.push_back(TokenToJson(token));
  return json::Value(std::move(out));
}

}  // namespace qx::replacement
