// Printing the TypeScript tree. Layout decisions live here and nowhere else,
// so every generated file shares one style. Marks are recorded as byte
// offsets while printing; positions are computed only once the file is
// complete, because a line index needs the whole text.
#include "engine/gen/print.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "base/utf8.h"
#include "model/line_index.h"

namespace vantrel::engine::gen {

// Returns the enumerator's own spelling; the return after the switch is reached only for a value
// matching no case, such as an integer cast to MarkKind, and gives "Type".
std::string_view mark_kind_name(MarkKind kind) {
  switch (kind) {
    case MarkKind::Endpoint: return "Endpoint";
    case MarkKind::Type: return "Type";
    case MarkKind::Error: return "Error";
    case MarkKind::ErrorVariant: return "ErrorVariant";
    case MarkKind::EnumVariant: return "EnumVariant";
    case MarkKind::Field: return "Field";
    case MarkKind::FieldKey: return "FieldKey";
    case MarkKind::Param: return "Param";
  }
  return "Type";
}

namespace {

// Combines several lambdas into one visitor for std::visit, each lambda's operator() handling one
// alternative of the variant.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Deduction guide, so that Overloaded{lambda, lambda, ...} deduces F... from the lambdas without
// naming their types.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Clamps instead of wrapping: an offset of 4294967296 gives 4294967295, not 0, so a mark past the
// 32-bit range still lies after earlier ones.
uint32_t saturate(size_t offset) {
  constexpr size_t kMax = std::numeric_limits<uint32_t>::max();
  return offset > kMax ? static_cast<uint32_t>(kMax) : static_cast<uint32_t>(offset);
}

// Two spaces per level, so depth 3 appends six spaces; the cast to size_t comes before the
// multiplication, so 2 * depth cannot overflow uint32_t.
void indent(std::string& out, uint32_t depth) { out.append(2 * static_cast<size_t>(depth), ' '); }

template <class Names>
void join(std::string& out, const Names& names, std::string_view separator) {
  // Puts the separator only between names: none before the first or after the last, and nothing at
  // all for an empty range.
  bool first = true;
  for (const auto& name : names) {
    if (!first) out += separator;
    out += name;
    first = false;
  }
}

// Decides whether a call puts its arguments one per line. This happens only when there are at
// least two arguments and at least one is a non-empty object or an arrow function. A single
// argument always stays inline, even a multi-line object, which breaks its own lines.
bool breaks_arguments(const std::vector<Expr>& args) {
  if (args.size() < 2) return false;
  for (const auto& arg : args) {
    if (const auto* object = std::get_if<Expr::Object>(&arg.value); object && !object->entries.empty()) return true;
    if (std::holds_alternative<Expr::Arrow>(arg.value)) return true;
  }
  return false;
}

}  // namespace

void Printer::marked_text(std::string_view text, const MarkReq& mark) {
  // The start is taken before appending, so the mark covers exactly `text`: with 10 bytes already
  // in `out`, "User" is marked from 10 to 14.
  size_t start = out.size();
  out += text;
  if (mark) marks.push_back(PrintedMark{mark->symbol, mark->kind, saturate(start), saturate(out.size())});
}

void Printer::type_params(const std::vector<std::string>& params) {
  if (params.empty()) return;
  out += '<';
  for (size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += ", ";
    out += params[i];
  }
  out += '>';
}

std::string string_literal(std::string_view text) {
  // A raw line break ends a string literal with a syntax error, and a raw
  // backslash starts an escape; either would change the wire name.
  std::string out = "\"";
  // Works byte by byte; a multi-byte UTF-8 character contains no byte equal to one of the four
  // escaped ASCII characters, so it is copied unchanged.
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

void Printer::string(std::string_view text) { out += string_literal(text); }

namespace {

/// A doc line with every "*/" written as "*\/": a Rust doc comment may hold
/// "*/" (a glob, a path), which would otherwise end the comment early and
/// leave the rest of the line as code.
std::string doc_line(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    out += line[i];
    if (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '/') out += '\\';
  }
  return out;
}

}  // namespace

void Printer::doc(const std::optional<std::string>& doc, bool indented) {
  if (!doc) return;
  std::string_view prefix = indented ? "  " : "";
  std::vector<std::string_view> lines;
  std::string_view rest = *doc;
  // Splits on '\n' only. The loop ends once nothing follows the last '\n', so "a\nb\n" gives two
  // lines, not three.
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // A '\r' is dropped only when a '\n' follows it, so CRLF docs print as LF; a '\r' at the very
    // end of the doc stays in the last line.
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  }
  if (lines.size() == 1) {
    out += prefix;
    out += "/** ";
    out += doc_line(lines.front());
    out += " */\n";
    return;
  }
  out += prefix;
  out += "/**\n";
  for (auto line : lines) {
    out += prefix;
    out += " * ";
    out += doc_line(line);
    out += '\n';
  }
  out += prefix;
  out += " */\n";
}

void Printer::expr(const Expr& e, uint32_t depth) {
  std::visit(Overloaded{
                 [&](const Expr::Raw& raw) {
                   // The first line goes out as is, since the caller has already placed the
                   // cursor. Each later line is indented to `depth`, and an empty line gets no
                   // indentation, so there are no trailing spaces. "a\n\n  b" at depth 1 prints
                   // "a", an empty line, then "    b".
                   std::string_view rest = raw.text;
                   size_t nl = rest.find('\n');
                   out += rest.substr(0, nl);
                   while (nl != std::string_view::npos) {
                     rest = rest.substr(nl + 1);
                     nl = rest.find('\n');
                     std::string_view piece = rest.substr(0, nl);
                     out += '\n';
                     if (!piece.empty()) {
                       indent(out, depth);
                       out += piece;
                     }
                   }
                 },
                 [&](const Expr::Str& str) { string(str.text); },
                 [&](const Expr::Member& member) {
                   expr(*member.object, depth);
                   out += '.';
                   out += member.property;
                 },
                 [&](const Expr::Call& call) {
                   expr(*call.callee, depth);
                   out += '(';
                   // Broken form: each argument goes on its own line one level deeper, with a
                   // trailing comma, and the closing paren returns to `depth`. f(a, () => x) at
                   // depth 0 prints "f(", "  a,", "  () => x,", ")".
                   if (breaks_arguments(call.args)) {
                     for (size_t i = 0; i < call.args.size(); ++i) {
                       out += '\n';
                       indent(out, depth + 1);
                       expr(call.args[i], depth + 1);
                       out += ',';
                     }
                     out += '\n';
                     indent(out, depth);
                   } else {
                     for (size_t i = 0; i < call.args.size(); ++i) {
                       if (i > 0) out += ", ";
                       expr(call.args[i], depth);
                     }
                   }
                   out += ')';
                 },
                 [&](const Expr::Object& object) {
                   // An empty object stays "{}" inline. Otherwise each entry gets its own line,
                   // its key marked through marked_text, and a trailing comma; the closing brace
                   // returns to `depth`.
                   if (object.entries.empty()) {
                     out += "{}";
                     return;
                   }
                   out += "{\n";
                   for (const auto& entry : object.entries) {
                     indent(out, depth + 1);
                     marked_text(entry.key, entry.mark);
                     out += ": ";
                     expr(entry.value, depth + 1);
                     out += ",\n";
                   }
                   indent(out, depth);
                   out += '}';
                 },
                 [&](const Expr::Array& array) {
                   if (array.elements.empty()) {
                     out += "[]";
                   } else if (array.elements.size() == 1) {
                     out += '[';
                     expr(array.elements.front(), depth);
                     out += ']';
                   } else {
                     out += "[\n";
                     for (const auto& element : array.elements) {
                       indent(out, depth + 1);
                       expr(element, depth + 1);
                       out += ",\n";
                     }
                     indent(out, depth);
                     out += ']';
                   }
                 },
                 [&](const Expr::Arrow& arrow) {
                   out += '(';
                   join(out, arrow.params, ", ");
                   out += ')';
                   if (!arrow.return_type.empty()) out += ": " + arrow.return_type;
                   out += " => ";
                   // A bare "=> {" would be read as a block body, so an object body is wrapped in
                   // parentheses to make it an expression.
                   if (std::holds_alternative<Expr::Object>(arrow.body->value)) {
                     out += '(';
                     expr(*arrow.body, depth);
                     out += ')';
                   } else {
                     expr(*arrow.body, depth);
                   }
                 },
                 [&](const Expr::Marked& marked) {
                   // The mark covers everything the inner expression printed, line breaks
                   // included. It is pushed after the inner expression, so any marks nested inside
                   // come before it in `marks`.
                   size_t start = out.size();
                   expr(*marked.expr, depth);
                   marks.push_back(PrintedMark{marked.symbol, marked.kind, saturate(start), saturate(out.size())});
                 },
             },
             e.value);
}

void Printer::item(const Item& it) {
  // Returns before writing anything, so a silent printer also records no marks.
  if (silent) return;
  // Shared tail of imports and named re-exports, printing " { A, B } from "path"" and a line
  // break.
  auto import_list = [&](const std::vector<std::string>& names, std::string_view from) {
    out += " { ";
    join(out, names, ", ");
    out += " } from ";
    string(from);
    out += '\n';
  };
  std::visit(Overloaded{
                 [&](const Item::Import& import) {
                   out += import.type_only ? "import type" : "import";
                   import_list(import.names, import.from);
                 },
                 [&](const Item::ExportAll& all) {
                   out += "export * from ";
                   string(all.from);
                   out += '\n';
                 },
                 [&](const Item::ExportNamespace& ns) {
                   out += "export * as ";
                   out += ns.name;
                   out += " from ";
                   string(ns.from);
                   out += '\n';
                 },
                 [&](const Item::ExportNamed& named) {
                   out += "export";
                   import_list(named.names, named.from);
                 },
                 [&](const Item::Const& c) {
                   doc(c.doc, false);
                   out += "export const ";
                   marked_text(c.name, c.mark);
                   out += " = ";
                   expr(c.value, 0);
                   if (c.as_const) out += " as const";
                   out += '\n';
                 },
                 [&](const Item::Function& f) {
                   doc(f.doc, false);
                   // Without a local name, the function is exported directly and its name is
                   // marked. With one, it is declared under the local name and re-exported after
                   // the body as "export { local as Name }", with the mark on the exported name.
                   if (f.local_name.empty()) {
                     out += "export const ";
                     marked_text(f.name, f.mark);
                   } else {
                     out += "const ";
                     out += f.local_name;
                   }
                   out += " = ";
                   type_params(f.type_params);
                   out += "(";
                   for (size_t i = 0; i < f.params.size(); ++i) {
                     if (i > 0) out += ", ";
                     out += f.params[i].first;
                     out += ": ";
                     out += f.params[i].second;
                   }
                   out += "): ";
                   out += f.return_type;
                   // The body starts on its own line, indented by two spaces, so it is printed at
                   // depth 1.
                   out += " =>\n  ";
                   expr(f.body, 1);
                   out += '\n';
                   if (!f.local_name.empty()) {
                     out += "export { " + f.local_name + " as ";
                     marked_text(f.name, f.mark);
                     out += " }\n";
                   }
                 },
                 [&](const Item::TypeAlias& alias) {
                   doc(alias.doc, false);
                   out += "export type ";
                   marked_text(alias.name, alias.mark);
                   type_params(alias.type_params);
                   out += " = ";
                   out += alias.ty;
                   out += '\n';
                 },
                 [&](const Item::Interface& iface) {
                   doc(iface.doc, false);
                   out += "export interface ";
                   marked_text(iface.name, iface.mark);
                   type_params(iface.type_params);
                   // A field-less interface prints as "{}" on the declaration line rather than as
                   // an empty block.
                   if (iface.fields.empty()) {
                     out += " {}\n";
                     return;
                   }
                   out += " {\n";
                   for (const auto& field : iface.fields) {
                     doc(field.doc, true);
                     out += "  readonly ";
                     marked_text(field.name, field.mark);
                     // The '?' is appended after marked_text, so the field mark covers only the
                     // name.
                     if (field.optional) out += '?';
                     out += ": ";
                     out += field.ty;
                     out += '\n';
                   }
                   out += "}\n";
                 },
                 [&](const Item::Class& cls) {
                   doc(cls.doc, false);
                   out += "export class ";
                   marked_text(cls.name, cls.mark);
                   out += " extends ";
                   expr(cls.extends, 0);
                   out += " {}\n";
                 },
                 [&](const Item::Raw& raw) {
                   out += raw.text;
                   // A line break is added only when the text lacks one, so every item ends with a
                   // line break; empty text gives a blank line.
                   if (raw.text.empty() || raw.text.back() != '\n') out += '\n';
                 },
             },
             it.value);
}

std::vector<Mark> finish_marks(std::string_view file, std::string_view text, const std::vector<PrintedMark>& marks) {
  // The printer records marks as it goes, so their offsets only grow: one
  // pass over the text, counting lines and UTF-16 units, places them all.
  // A mark behind the pass (or inside a character) goes through a line index,
  // which gives the same answer for any offset.
  std::optional<model::LineIndex> index;
  // `line`, `pos` and `units` are the pass's cursor: the line number, the byte offset and the
  // UTF-16 column at `pos`.
  uint32_t line = 0;
  size_t pos = 0;
  size_t units = 0;  // UTF-16 units from the start of the current line to `pos`
  // The path is copied into a std::string once, and that copy is reused for every Mark.
  std::string file_text(file);
  std::vector<Mark> result;
  result.reserve(marks.size());
  for (const auto& printed : marks) {
    // A start past the end of the text is clamped, so the pass never reads beyond `text`.
    size_t target = std::min<size_t>(printed.start, text.size());
    model::LineCol at{};
    if (target >= pos) {
      // Line by line: a line of ASCII (most of a generated file) counts
      // its bytes at once; another is walked character by character, and
      // its last character may end past the target.
      while (pos < target) {
        // The search stops at the target, so a newline at or after the target is never consumed;
        // `stop` is either that newline or the target itself.
        const auto* newline = static_cast<const char*>(std::memchr(text.data() + pos, '\n', target - pos));
        const size_t stop = newline ? static_cast<size_t>(newline - text.data()) : target;
        const auto* first = reinterpret_cast<const unsigned char*>(text.data() + pos);
        const auto* last = reinterpret_cast<const unsigned char*>(text.data() + stop);
        // Fast path: a span without a byte of 0x80 or above counts one UTF-16 unit per byte, so
        // `pos` jumps straight to `stop`.
        if (std::none_of(first, last, [](unsigned char c) { return c >= 0x80; })) {
          units += stop - pos;
          pos = stop;
        }
        // Slow path: ASCII counts one unit, and any other character is decoded. A code point above
        // U+FFFF counts two units. The last character decoded may end past `stop`.
        while (pos < stop) {
          if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++units;
            ++pos;
          } else {
            base::DecodedChar decoded = base::decode_utf8(text, pos);
            units += base::utf16_units(decoded.code_point);
            pos += decoded.length;
          }
        }
        // The newline is consumed only when the walk landed exactly on it: this starts the next
        // line and resets the column.
        if (newline && pos == stop) {
          ++line;
          units = 0;
          ++pos;
        }
      }
    }
    // The pass's answer is used only when it ended exactly at the target and the target is a
    // character boundary. Otherwise, the line index is built once and reused for later marks. An
    // outer Marked mark starting at 10 and pushed after an inner mark at 14 is such a case: when
    // it is placed, `pos` is already past 10.
    if (pos == target && base::is_char_boundary(text, target)) {
      // The column is clamped to UINT32_MAX rather than truncated.
      at = model::LineCol{line, static_cast<uint32_t>(std::min<size_t>(units, UINT32_MAX))};
    } else {
      if (!index) index.emplace(text);
      at = index->line_col_utf16(printed.start, text);
    }
    // The byte offsets are kept as printed; only `line` and `character` come from the computed
    // position of `start`.
    result.push_back(Mark{file_text, printed.symbol, printed.start, printed.end, at.line, at.col, printed.kind});
  }
  return result;
}

}  // namespace vantrel::engine::gen
