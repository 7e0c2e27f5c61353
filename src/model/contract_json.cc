// Writing and reading contract.json.
//
// The writer is our own rather than a JSON library's dump: the file format
// fixes escaping and layout byte for byte, and a library's choices there (hex
// case, which characters it escapes, what it does with odd UTF-8) are not ours
// to depend on. Reading is our own too (contract_json_parse.cc), for speed:
// `vantrel diff` reads a whole contract.json on every run.
#include "model/contract_json.h"

#include <cstdio>
#include <vector>

#include "model/contract_json_fields.h"

namespace vantrel::model {
namespace {

/// Emits pretty JSON: every nested value on its own lines, two spaces per
/// level, "[]" and "{}" for empty containers.
class PrettyWriter {
 public:
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Starts the member on its own line, after a comma if the container already has one, and leaves
  // the writer waiting for the value. The next call puts that value on the same line after the
  // colon, so an open container is needed.
  void key(std::string_view name) {
    next_line();
    out_ += json_quote(name);
    out_ += ": ";
    after_key_ = true;
  }
  void string(std::string_view text) {
    before_value();
    out_ += json_quote(text);
  }
  void number(uint64_t value) {
    before_value();
    out_ += std::to_string(value);
  }
  void boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
  }

  // Moves the text out, so call it once, after the outermost container has closed; for {"a": 1}
  // the result is {, newline, two spaces, "a": 1, newline, }, with nothing after the last bracket.
  std::string take() { return std::move(out_); }

 private:
  // Whether the container at each open level has received a member yet.
  std::vector<bool> level_empty_;
  std::string out_;
  // Set by key() so the value that follows goes straight after the ": " rather than on a new line;
  // before_value clears it.
  bool after_key_ = false;

  // Two spaces per open container; close pops its level before calling this, so a closing bracket
  // lines up with the line that opened it.
  void indent() { out_.append(2 * level_empty_.size(), ' '); }

  // The comma is written only when the current container already has a member, so the first member
  // gets none and no comma ever trails; back() needs at least one open container.
  void next_line() {
    if (!level_empty_.back()) out_ += ',';
    level_empty_.back() = false;
    out_ += '\n';
    indent();
  }

  // Right after a key, the value stays on that line; inside an array it starts a new line like a
  // member; with nothing open it is the top-level value and gets no leading newline.
  void before_value() {
    if (after_key_) {
      after_key_ = false;
    } else if (!level_empty_.empty()) {
      next_line();
    }
  }

  void open(char bracket) {
    before_value();
    out_ += bracket;
    level_empty_.push_back(true);
  }

  // An empty container gets its closing bracket straight after the opening one, giving [] or {};
  // otherwise the bracket goes on a new line at the parent's indent.
  void close(char bracket) {
    bool empty = level_empty_.back();
    level_empty_.pop_back();
    if (!empty) {
      out_ += '\n';
      indent();
    }
    out_ += bracket;
  }
};


/// {"Name": payload} for a variant with one payload.
template <class WritePayload>
void write_tagged(PrettyWriter& w, std::string_view tag, WritePayload write_payload) {
  // The payload must write exactly one value; at top level a Param named T comes out as {,
  // newline, two spaces, "Param": "T", newline, }.
  w.begin_object();
  w.key(tag);
  write_payload();
  w.end_object();
}

// Each alternative becomes a one-key object named after it, and nested types recurse through this
// function, so a list of optional types nests as {"List": {"Option": ...}}.
void write_type_expr(PrettyWriter& w, const TypeExpr& ty) {
  struct Visitor {
    PrettyWriter& w;
    void operator()(Primitive p) const { write_tagged(w, "Primitive", [&] { w.string(primitive_name(p)); }); }
    void operator()(const TypeExpr::Named& n) const {
      write_tagged(w, "Named", [&] {
        w.begin_object();
        w.key("id");
        w.string(n.id.str());
        w.key("name");
        w.string(n.name);
        // A Named type without arguments has no "args" key at all, rather than an empty array.
        if (!n.args.empty()) {
          w.key("args");
          w.begin_array();
          for (const TypeExpr& arg : n.args) write_type_expr(w, arg);
          w.end_array();
        }
        w.end_object();
      });
    }
    void operator()(const TypeExpr::Param& p) const { write_tagged(w, "Param", [&] { w.string(p.name); }); }
    void operator()(const TypeExpr::Option& o) const { write_tagged(w, "Option", [&] { write_type_expr(w, *o.inner); }); }
    void operator()(const TypeExpr::List& l) const { write_tagged(w, "List", [&] { write_type_expr(w, *l.inner); }); }
    void operator()(const TypeExpr::Map& m) const {
      write_tagged(w, "Map", [&] {
        w.begin_object();
        w.key("key");
        write_type_expr(w, *m.key);
        w.key("value");
        write_type_expr(w, *m.value);
        w.end_object();
      });
    }
    void operator()(ExternalType e) const { write_tagged(w, "External", [&] { w.string(external_type_name(e)); }); }
    // A tuple type is a bare array of element types, unlike the tuple shape below, which puts its
    // elements under an "elements" key.
    void operator()(const TypeExpr::Tuple& t) const {
      write_tagged(w, "Tuple", [&] {
        w.begin_array();
        for (const TypeExpr& element : t.elements) write_type_expr(w, element);
        w.end_array();
      });
    }
  };
  std::visit(Visitor{w}, ty.value);
}

// How each member type is written; records go through their key tables.
void write_value(PrettyWriter& w, const std::string& text) { w.string(text); }
void write_value(PrettyWriter& w, const SymbolId& id) { w.string(id.str()); }
void write_value(PrettyWriter& w, uint32_t n) { w.number(n); }
void write_value(PrettyWriter& w, uint16_t n) { w.number(n); }
void write_value(PrettyWriter& w, bool b) { w.boolean(b); }
void write_value(PrettyWriter& w, Optionality o) { w.string(optionality_name(o)); }
void write_value(PrettyWriter& w, RenameRule r) { w.string(rename_rule_name(r)); }
void write_value(PrettyWriter& w, VariantKind k) { w.string(variant_kind_name(k)); }
void write_value(PrettyWriter& w, Transport t) { w.string(transport_name(t)); }
void write_value(PrettyWriter& w, HttpMethod m) { w.string(http_method_name(m)); }
void write_value(PrettyWriter& w, const TypeExpr& ty) { write_type_expr(w, ty); }
// These are declared before the templates below so that calls inside those templates can resolve
// to them; the definitions come later.
void write_value(PrettyWriter& w, const TypeShape& shape);
void write_value(PrettyWriter& w, const RequestBody& body);
void write_value(PrettyWriter& w, const SuccessBody& body);
template <contract_json::Record R>
void write_value(PrettyWriter& w, const R& record);

// Written as the value it points to, in full at every place it appears; the JSON carries no sign
// that the value is shared.
template <class T>
void write_value(PrettyWriter& w, const Shared<T>& shared) {
  write_value(w, *shared);
}

template <class T>
void write_value(PrettyWriter& w, const std::vector<T>& items) {
  w.begin_array();
  for (const T& item : items) write_value(w, item);
  w.end_array();
}

template <contract_json::Record R>
void write_value(PrettyWriter& w, const R& record) {
  w.begin_object();
  contract_json::for_each_key<R>([&](const auto& key) {
    const auto& member = record.*key.member;
    using Member = std::decay_t<decltype(member)>;
    if constexpr (contract_json::kIsOptional<Member>) {
      // An empty optional drops its key entirely rather than writing null; a filled one is written
      // as its contents.
      if (!member) return;
      w.key(key.name);
      write_value(w, *member);
    } else {
      // Member{} is the value-initialized member, so an empty vector or a false bool counts as
      // default and its key is left out.
      if (key.omitted_when_default && member == Member{}) return;
      w.key(key.name);
      write_value(w, member);
    }
  });
  w.end_object();
}

/// "External", "Untagged", {"Internal": {"tag": ...}} or {"Adjacent": {"tag": ..., "content": ...}}.
void write_enum_repr(PrettyWriter& w, const EnumRepr& repr) {
  // External and Untagged carry no data and are bare strings; the other two share one branch,
  // differing in the tag name and Adjacent's extra "content" key.
  switch (repr.kind) {
    case EnumRepr::Kind::External: return w.string("External");
    case EnumRepr::Kind::Untagged: return w.string("Untagged");
    case EnumRepr::Kind::Internal:
    case EnumRepr::Kind::Adjacent:
      write_tagged(w, repr.kind == EnumRepr::Kind::Internal ? "Internal" : "Adjacent", [&] {
        w.begin_object();
        w.key("tag");
        w.string(repr.tag);
        if (repr.kind == EnumRepr::Kind::Adjacent) {
          w.key("content");
          w.string(repr.content);
        }
        w.end_object();
      });
  }
}

void write_value(PrettyWriter& w, const TypeShape& shape) {
  struct Visitor {
    PrettyWriter& w;
    // The fields key is always written, even as []; deny_unknown_fields is written only when true
    // and rest only when present, so a plain struct writes one key.
    void operator()(const TypeShape::Struct& s) const {
      write_tagged(w, "Struct", [&] {
        w.begin_object();
        w.key("fields");
        write_value(w, s.fields);
        if (s.deny_unknown_fields) {
          w.key("deny_unknown_fields");
          w.boolean(true);
        }
        if (s.rest) {
          w.key("rest");
          write_type_expr(w, *s.rest);
        }
        w.end_object();
      });
    }
    void operator()(const TypeShape::Enum& e) const {
      write_tagged(w, "Enum", [&] {
        w.begin_object();
        w.key("variants");
        write_value(w, e.variants);
        // Written only where it is not the default, so contracts of enums
        // tagged "_tag" read as they always did.
        if (e.repr != EnumRepr{}) {
          w.key("repr");
          write_enum_repr(w, e.repr);
        }
        w.end_object();
      });
    }
    void operator()(const TypeShape::Newtype& n) const {
      write_tagged(w, "Newtype", [&] { write_type_expr(w, n.inner); });
    }
    void operator()(const TypeShape::Tuple& t) const {
      write_tagged(w, "Tuple", [&] {
        w.begin_object();
        w.key("elements");
        write_value(w, t.elements);
        w.end_object();
      });
    }
  };
  std::visit(Visitor{w}, shape.value);
}

void write_value(PrettyWriter& w, const RequestBody& body) {
  // Only the Json alternative carries a type; every other alternative is written as the string
  // "Binary".
  if (const auto* json = std::get_if<RequestBody::Json>(&body.value)) {
    write_tagged(w, "Json", [&] { write_type_expr(w, json->ty); });
  } else {
    w.string("Binary");
  }
}

void write_value(PrettyWriter& w, const SuccessBody& body) {
  struct Visitor {
    PrettyWriter& w;
    // Empty and Binary carry no type and are bare strings; Json and Stream are one-key objects
    // holding their type.
    void operator()(const SuccessBody::Empty&) const { w.string("Empty"); }
    void operator()(const SuccessBody::Json& j) const { write_tagged(w, "Json", [&] { write_type_expr(w, j.ty); }); }
    void operator()(const SuccessBody::Stream& s) const {
      write_tagged(w, "Stream", [&] { write_type_expr(w, s.item); });
    }
    void operator()(const SuccessBody::Binary&) const { w.string("Binary"); }
  };
  std::visit(Visitor{w}, body.value);
}

}  // namespace

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Contract has a Keys table, so the record template writes it, and the text ends at the closing
// brace with no newline.
std::string contract_to_json(const Contract& contract) {
  PrettyWriter w;
  write_value(w, contract);
  return w.take();
}

}  // namespace vantrel::model
