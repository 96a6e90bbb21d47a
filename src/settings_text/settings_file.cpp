#include "settings_text/settings_file.h"

#include <toml++/toml.h>
#include <algorithm>
#include <functional>
#include <optional>

#include "settings_text/text_forms.h"

namespace dz::settings {

namespace {

constexpr std::string_view kRawKey = "raw";

// A key as TOML writes it: bare where it may be, quoted otherwise.
std::string tomlKey(std::string_view key) {
  bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
  return bare ? std::string(key) : tomlString(key);
}

std::string multiLine(std::string_view lines) {
  return "\"\"\"\n" + std::string(lines) + "\"\"\"";
}

void writeNamed(std::string& out, const BlockForm& form, const std::vector<std::string>& values,
                std::string_view note) {
  std::string_view section;
  bool headed = false;
  for (std::size_t k = 0; k < form.keys.size(); ++k) {
    if (k >= form.required && values[k].empty()) continue;
    std::string_view key = form.keys[k];
    std::size_t dot = key.find('.');
    std::string_view prefix = dot == std::string_view::npos ? "" : key.substr(0, dot);
    if (!headed || prefix != section) {
      out += "\n[" + std::string(form.table) + (prefix.empty() ? "" : ".") + std::string(prefix) +
             "]\n";
      if (!headed && !note.empty()) out += "# " + std::string(note) + "\n";
      section = prefix;
      headed = true;
    }
    std::string_view name = dot == std::string_view::npos ? key : key.substr(dot + 1);
    // Bytes behind the macros' end are hexadecimal, like a raw block.
    bool hex = k >= form.required;
    out += tomlKey(name) + " = " + (hex ? multiLine(values[k]) : tomlString(values[k])) + "\n";
  }
}

void writeRaw(std::string& out, const BlockForm& form, ConstBytes bytes) {
  out += "\n[" + std::string(form.table) + "]\n";
  out += "# Not as the editor leaves it, so kept whole, byte for byte.\n";
  out += std::string(kRawKey) + " = " + multiLine(hexLines(bytes)) + "\n";
}

// --- reading ---

struct Located {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string message;
};

// The TOML library descends once for each dotted part of a table's or key's name, without a
// limit, so a long enough chain overflows the stack. A settings file needs three dots in a row
// (colors.color.main.background); any line with many more outside strings and comments is
// refused before the library sees it.
constexpr int kMostDotsInALine = 16;

std::optional<Located> tooDeep(std::string_view text) {
  enum class In { Code, Comment, Basic, Literal, LongBasic, LongLiteral };
  In in = In::Code;
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  int dots = 0;
  auto opens = [&](std::size_t i, char quote) {
    return text.substr(i, 3) == std::string(3, quote);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;  // code points, as TOML's
    if (c == '\n') {
      ++line;
      column = 0;
      dots = 0;
      if (in != In::LongBasic && in != In::LongLiteral) in = In::Code;
      continue;
    }
    switch (in) {
      case In::Code:
        if (c == '#') {
          in = In::Comment;
        } else if (c == '"' || c == '\'') {
          bool long_ = opens(i, c);
          in = c == '"' ? (long_ ? In::LongBasic : In::Basic)
                        : (long_ ? In::LongLiteral : In::Literal);
          if (long_) {
            i += 2;
            column += 2;
          }
        } else if (c == '.' && ++dots > kMostDotsInALine) {
          return Located{line, column,
                         "more than " + std::to_string(kMostDotsInALine) +
                             " dotted names in a row; no setting lies that deep"};
        }
        break;
      case In::Basic:
      case In::LongBasic:
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;  // the escaped character, which may be a quote
          ++column;
        } else if (c == '"' && (in == In::Basic || opens(i, '"'))) {
          if (in == In::LongBasic) {
            i += 2;
            column += 2;
          }
          in = In::Code;
        }
        break;
      case In::Literal:
      case In::LongLiteral:
        if (c == '\'' && (in == In::Literal || opens(i, '\''))) {
          if (in == In::LongLiteral) {
            i += 2;
            column += 2;
          }
          in = In::Code;
        }
        break;
      case In::Comment:
        break;
    }
  }
  return std::nullopt;
}

class Planner {
 public:
  Planner(std::string_view fileName, const FileBlocks& target)
      : fileName_(fileName), target_(target) {}

  ImportPlan run(std::string_view text) {
    if (std::optional<Located> deep = tooDeep(text)) {
      errors_.push_back(std::move(*deep));
    } else {
      try {
        toml::table root = toml::parse(text, fileName_);
        planRoot(root);
      } catch (const toml::parse_error& error) {
        at(error.source(), std::string(error.description()));
      }
    }
    std::stable_sort(errors_.begin(), errors_.end(), [](const Located& a, const Located& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    for (const Located& e : errors_) {
      plan_.errors.push_back(fileName_ + ":" + std::to_string(e.line) + ":" +
                             std::to_string(e.column) + ": " + e.message);
    }
    if (!plan_.errors.empty()) plan_.changes.clear();
    std::sort(
        plan_.changes.begin(), plan_.changes.end(),
        [](const BlockChange& a, const BlockChange& b) { return std::less<>{}(a.form, b.form); });
    return std::move(plan_);
  }

 private:
  void at(const toml::source_region& where, std::string message) {
    errors_.push_back({where.begin.line, where.begin.column, std::move(message)});
  }

  static std::string groupList() {
    std::string list;
    std::string_view last;
    for (const BlockForm& form : blockForms()) {
      if (form.group == last) continue;
      if (!list.empty()) list += ", ";
      list += form.group;
      last = form.group;
    }
    return list;
  }

  void planRoot(const toml::table& root) {
    for (auto&& [key, node] : root) {
      std::vector<const BlockForm*> forms;
      for (const BlockForm& form : blockForms()) {
        if (form.group == key.str()) forms.push_back(&form);
      }
      if (forms.empty()) {
        at(key.source(),
           "unknown table \"" + std::string(key.str()) + "\"; the tables are " + groupList());
        continue;
      }
      const toml::table* table = node.as_table();
      if (!table) {
        at(node.source(),
           "\"" + std::string(key.str()) + "\" is a table of settings, not " + typeName(node));
        continue;
      }
      if (forms.size() == 1 && forms[0]->table == forms[0]->group) {
        planForm(*forms[0], *table);
      } else {
        planSubTables(forms, *table);
      }
    }
  }

  void planSubTables(const std::vector<const BlockForm*>& forms, const toml::table& group) {
    for (auto&& [key, node] : group) {
      const BlockForm* found = nullptr;
      std::string names;
      for (const BlockForm* form : forms) {
        std::string_view sub = form->table.substr(form->group.size() + 1);
        if (sub == key.str()) found = form;
        names += (names.empty() ? "" : " and ") + std::string(form->table);
      }
      const toml::table* table = node.as_table();
      if (!found) {
        at(key.source(), "unknown table \"" + std::string(forms[0]->group) + "." +
                             std::string(key.str()) + "\"; the tables are " + names);
      } else if (!table) {
        at(node.source(),
           "\"" + std::string(found->table) + "\" is a table of settings, not " + typeName(node));
      } else {
        planForm(*found, *table);
      }
    }
  }

  struct Leaf {
    std::string path;
    const toml::key* key;
    const toml::node* node;
  };

  // An empty table names no setting, but one whose name no key begins with is mistyped and
  // must be told of like an unknown setting.
  static void collectLeaves(const BlockForm& form, const toml::table& table,
                            const std::string& prefix, std::vector<Leaf>& leaves) {
    for (auto&& [key, node] : table) {
      std::string path = prefix + std::string(key.str());
      const toml::table* inner = node.as_table();
      bool known = std::any_of(form.keys.begin(), form.keys.end(),
                               [&](std::string_view k) { return k.starts_with(path + "."); });
      if (inner && (!inner->empty() || known)) {
        collectLeaves(form, *inner, path + ".", leaves);
      } else {
        leaves.push_back({path, &key, &node});
      }
    }
  }

  static std::string typeName(const toml::node& node) {
    switch (node.type()) {
      case toml::node_type::table:
        return "a table";
      case toml::node_type::array:
        return "an array";
      case toml::node_type::string:
        return "a text";
      case toml::node_type::integer:
        return "a number";
      case toml::node_type::floating_point:
        return "a floating-point number";
      case toml::node_type::boolean:
        return "true or false";
      default:
        return "a date or time";
    }
  }

  static std::string keyList(const BlockForm& form) {
    std::string list;
    for (std::string_view key : form.keys) list += (list.empty() ? "" : ", ") + std::string(key);
    return list + ", or " + std::string(kRawKey) + " alone";
  }

  void planForm(const BlockForm& form, const toml::table& table) {
    std::vector<Leaf> leaves;
    collectLeaves(form, table, "", leaves);
    std::vector<const toml::node*> values(form.keys.size(), nullptr);
    const Leaf* raw = nullptr;
    bool sound = true;
    for (const Leaf& leaf : leaves) {
      auto known = std::find(form.keys.begin(), form.keys.end(), leaf.path);
      if (leaf.path == kRawKey) {
        raw = &leaf;
      } else if (known == form.keys.end()) {
        at(leaf.key->source(), "unknown setting \"" + leaf.path + "\" in [" +
                                   std::string(form.table) + "]; its settings are " +
                                   keyList(form));
        sound = false;
        continue;
      } else {
        values[static_cast<std::size_t>(known - form.keys.begin())] = leaf.node;
      }
      if (!leaf.node->is_string()) {
        // A table begins at its header; its name there is what is wrong.
        at(leaf.node->is_table() ? leaf.key->source() : leaf.node->source(),
           std::string(form.table) + "." + leaf.path + " takes a text in quotes, not " +
               typeName(*leaf.node));
        sound = false;
      }
    }
    if (!sound) return;

    const bool present = target_.map.has(form.block);
    if (!present) {
      plan_.skipped.push_back("TL.COM version " + std::string(target_.map.label) + " has no " +
                              std::string(form.title) + ": [" + std::string(form.table) +
                              "] skipped");
    }
    std::vector<std::uint8_t> block(blockSize(form.block));
    if (present) {
      ConstBytes current = target_.of(form.block);
      block.assign(current.begin(), current.end());
    } else {
      form.base(block);
    }
    const std::vector<std::uint8_t> before = block;

    if (raw) {
      if (leaves.size() > 1) {
        at(raw->key->source(), "raw replaces the whole block of [" + std::string(form.table) +
                                   "] and cannot stand beside named settings");
        return;
      }
      if (!planRaw(form, *raw, block)) return;
    } else if (!planNamed(form, table, values, block)) {
      return;
    }
    if (present && block != before) plan_.changes.push_back({&form, before, block});
  }

  bool planRaw(const BlockForm& form, const Leaf& raw, std::vector<std::uint8_t>& block) {
    Parsed<std::vector<std::uint8_t>> parsed = parseHex(*raw.node->value<std::string>());
    if (const Refusal* refused = std::get_if<Refusal>(&parsed)) {
      at(raw.node->source(), std::string(form.table) + ".raw: " + refused->why);
      return false;
    }
    auto& bytes = std::get<std::vector<std::uint8_t>>(parsed);
    if (bytes.size() != block.size()) {
      at(raw.node->source(), std::string(form.table) + ".raw holds " +
                                 std::to_string(bytes.size()) + " bytes; the block has " +
                                 std::to_string(block.size()));
      return false;
    }
    block = std::move(bytes);
    return true;
  }

  bool planNamed(const BlockForm& form, const toml::table& table,
                 const std::vector<const toml::node*>& values, std::vector<std::uint8_t>& block) {
    bool complete = std::all_of(values.begin(), values.begin() + static_cast<long>(form.required),
                                [](const toml::node* n) { return n != nullptr; });
    if (complete) form.base(block);
    bool sound = true;
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (!values[k]) continue;
      std::string value = *values[k]->value<std::string>();
      if (std::optional<std::string> refused = form.apply(block, k, value)) {
        at(values[k]->source(),
           std::string(form.table) + "." + std::string(form.keys[k]) + ": " + *refused);
        sound = false;
      }
    }
    if (!sound) return false;
    if (std::optional<std::string> broken = form.check(block)) {
      toml::source_region where = table.source();
      if (where.begin.line == 0) {
        auto first =
            std::find_if(values.begin(), values.end(), [](const toml::node* n) { return n; });
        if (first != values.end()) where = (*first)->source();
      }
      at(where, "[" + std::string(form.table) + "]: " + *broken);
      return false;
    }
    return true;
  }

  std::string fileName_;
  const FileBlocks& target_;
  std::vector<Located> errors_;
  ImportPlan plan_;
};

}  // namespace

std::string writeSettingsFile(const FileBlocks& blocks, std::string_view source) {
  std::string out = "# TOLVANE settings of " + printable(source) + ", version " +
                    std::string(blocks.map.label) + "\n";
  out += "# dudazavu --import FILE [PATH] sets them; a table left out changes nothing.\n";
  for (const BlockForm& form : blockForms()) {
    if (!blocks.map.has(form.block)) continue;
    ConstBytes bytes = blocks.of(form.block);
    std::optional<std::vector<std::string>> values = describeBlock(form, bytes);
    if (!values) {
      writeRaw(out, form, bytes);
      continue;
    }
    std::string note;
    if (form.block == Block::Preferences && !blocks.map.offers(Feature::OpeningScreen)) {
      note = "TOLVANE " + std::string(blocks.map.label) +
             " does not use opening_screen and selector_bar; they are kept as they are.";
    }
    writeNamed(out, form, *values, note);
  }
  return out;
}

ImportPlan planImport(std::string_view text, std::string_view fileName, const FileBlocks& target) {
  return Planner(fileName, target).run(text);
}

std::vector<std::string> describeChange(const BlockChange& change) {
  const BlockForm& form = *change.form;
  std::optional<std::vector<std::string>> before = describeBlock(form, change.before);
  std::optional<std::vector<std::string>> after = describeBlock(form, change.after);
  std::vector<std::string> lines;
  if (before && after) {
    for (std::size_t k = 0; k < form.keys.size(); ++k) {
      if ((*before)[k] == (*after)[k]) continue;
      lines.push_back(std::string(form.table) + "." + std::string(form.keys[k]) + ": " +
                      tomlString((*before)[k]) + " -> " + tomlString((*after)[k]));
    }
  }
  if (lines.empty()) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i < change.before.size(); ++i) {
      differ += change.before[i] != change.after[i] ? 1 : 0;
    }
    lines.push_back(std::string(form.table) + ": kept raw, " + std::to_string(differ) + " of " +
                    std::to_string(change.before.size()) + " bytes change");
  }
  return lines;
}

}  // namespace dz::settings
