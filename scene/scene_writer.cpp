// The scene writer: a clean file from the keys that differ from the defaults, or the
// original text with only the changed values edited, then the text read back and checked.

#include "scene/scene_writer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "scene/detail/toml.h"
#include "scene/scene_difference.h"
#include "scene/scene_values_text.h"
#include "scene/scene_writer_keys.h"

namespace {

struct WriteRefusal {
  std::string message;
};

[[noreturn]] void RefuseWrite(std::string message) { throw WriteRefusal{std::move(message)}; }

std::string NameText(const std::string& name) {
  std::optional<std::string> text = SceneStringToml(name);
  if (!text) RefuseWrite("the scene's name is not valid UTF-8");
  return *text;
}

std::string KeyLines(const std::vector<SceneKeyValue>& keys) {
  std::string lines;
  for (const SceneKeyValue& k : keys)
    if (k.changed && k.text) lines += std::string(k.key) + " = " + *k.text + "\n";
  return lines;
}

std::string CleanText(const Scene& scene, const std::string& stem) {
  std::string text;
  if (scene.name != stem) text += "name = " + NameText(scene.name) + "\n\n";
  if (std::string field = KeyLines(FieldKeyValues(scene.field, {})); !field.empty())
    text += "[field]\n" + field + "\n";
  for (const FieldCharge& c : scene.charges)
    text += "[[charge]]\n" + KeyLines(ChargeKeyValues(c, nullptr)) + "\n";
  if (std::string view = KeyLines(ViewKeyValues(scene.view, {})); !view.empty())
    text += "[view]\n" + view + "\n";
  text.pop_back();  // one newline at the end, not a blank line
  return text;
}

// The original's lines, with the byte offsets of toml++'s places (lines and columns of
// characters, both from 1).
class Document {
 public:
  explicit Document(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (size_t k = 0; k < text.size(); ++k)
      if (text[k] == '\n') starts_.push_back(k + 1);
    if (starts_.back() == text.size()) starts_.pop_back();
  }
  std::string_view Text() const { return text_; }
  size_t Lines() const { return starts_.size(); }
  // The offset of the start of line (from 1); the end of the text for the line after the last.
  size_t LineStart(size_t line) const {
    return line >= 1 && line <= starts_.size() ? starts_[line - 1] : text_.size();
  }
  std::string_view Line(size_t line) const {
    const size_t begin = LineStart(line), end = LineStart(line + 1);
    return text_.substr(begin, end - begin);
  }
  size_t Offset(const toml::source_position& place) const {
    size_t k = LineStart(place.line);
    if (place.line == 1 && text_.substr(0, 3) == "\xEF\xBB\xBF") k = 3;  // toml++ skips the BOM
    for (size_t column = 1; column < place.column && k < text_.size(); ++column) {
      ++k;
      while (k < text_.size() && (uint8_t(text_[k]) & 0xC0) == 0x80) ++k;
    }
    return k;
  }
  // The first character of line that is not a space or tab; '\n' for a blank line.
  char First(size_t line) const {
    for (char c : Line(line))
      if (c != ' ' && c != '\t') return c == '\r' ? '\n' : c;
    return '\n';
  }
  bool Blank(size_t line) const { return First(line) == '\n'; }
  // A comment line of its own, starting the line.
  bool Comment(size_t line) const { return !Line(line).empty() && Line(line)[0] == '#'; }
  // A comment line that continues the comment of the key above it.
  bool IndentedComment(size_t line) const { return First(line) == '#' && !Comment(line); }

 private:
  std::string_view text_;
  std::vector<size_t> starts_;
};

// A change of the text: [begin, end) replaced by text; an insertion when begin == end.
struct Edit {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
};

// The characters of UTF-8 text, for columns.
int64_t Characters(std::string_view text) {
  int64_t count = 0;
  for (char c : text) count += (uint8_t(c) & 0xC0) != 0x80;
  return count;
}

// Whether the text's lines end in "\r\n", as its first line does.
bool CrlfLines(std::string_view text) {
  const size_t first_end = text.find('\n');
  return first_end != std::string_view::npos && first_end > 0 && text[first_end - 1] == '\r';
}

// The edits made, their new lines ending as the text's do.
std::string Applied(std::string_view text, std::vector<Edit> edits) {
  if (CrlfLines(text)) {
    for (Edit& e : edits) {
      std::string crlf;
      for (char c : e.text) crlf += c == '\n' ? "\r\n" : std::string(1, c);
      e.text = std::move(crlf);
    }
  }
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string out;
  size_t cursor = 0;
  for (const Edit& e : edits) {
    const size_t begin = std::max(e.begin, cursor);  // within text already taken out
    out.append(text.substr(cursor, begin - cursor));
    out += e.text;
    cursor = std::max(begin, e.end);
  }
  out.append(text.substr(cursor));
  return out;
}

class Editor {
 public:
  Editor(std::string_view text, const toml::table& root) : doc_(text), root_(root) {
    const auto add_header = [&](const toml::node* node) {
      const toml::table* t = node ? node->as_table() : nullptr;
      if (t && !t->is_inline() && doc_.First(t->source().begin.line) == '[')
        headers_.push_back(t->source().begin.line);
    };
    add_header(root.get("field"));
    add_header(root.get("view"));
    for (const char* list : {"charge", "charge_file"})
      if (const toml::array* a = root.get(list) ? root.get(list)->as_array() : nullptr)
        for (const toml::node& t : *a) add_header(&t);
    std::sort(headers_.begin(), headers_.end());
  }

  std::vector<Edit>& Edits() { return edits_; }

  void Name(const std::string& name) {
    if (const toml::node* n = root_.get("name")) {
      Replace(*n, NameText(name));
      return;
    }
    size_t line = 1;
    while (line <= doc_.Lines() && (doc_.Blank(line) || doc_.First(line) == '#')) ++line;
    Insert(doc_.LineStart(BlockStart(line)), "name = " + NameText(name) + "\n\n");
  }

  // The keys of a table, written where they stand or added at its end; a missing table is
  // made at place, or, with no place, at the end of the file.
  void Table(const toml::node* node, std::string_view header,
             const std::vector<SceneKeyValue>& keys, std::optional<size_t> place) {
    const toml::table* table = node ? node->as_table() : nullptr;
    std::vector<const SceneKeyValue*> added;
    for (const SceneKeyValue& k : keys) {
      if (!k.changed) continue;
      const toml::node* value = table ? table->get(k.key) : nullptr;
      if (value && k.text)
        Replace(*value, *k.text);
      else if (value)
        TakeOut(*table, k.key);
      else if (k.text)
        added.push_back(&k);
    }
    if (added.empty()) return;
    std::string lines;
    for (const SceneKeyValue* k : added) lines += std::string(k->key) + " = " + *k->text + "\n";
    if (table) {
      AddToTable(*table, added, lines);
    } else if (place) {
      Insert(*place, std::string(header) + "\n" + lines + "\n");
    } else {
      AtEnd(std::string(header) + "\n" + lines);
    }
  }

  // Where a new [field] goes: before the first table and its comment lines.
  std::optional<size_t> FirstTablePlace() const {
    if (headers_.empty()) return std::nullopt;
    return doc_.LineStart(BlockStart(headers_.front()));
  }

  // The charge tables of the original matched with the scene's first tables charges: the
  // tables of the charges that remain when the scene only took charges out, else by order.
  void Charges(const ChargeArray& now, const ChargeArray& was, size_t tables) {
    const toml::node* node = root_.get("charge");
    const toml::array* list = node ? node->as_array() : nullptr;
    const size_t written = list ? list->size() : 0;
    std::vector<size_t> kept;  // the table of each of the scene's first charges
    for (size_t k = 0; k < written && kept.size() < tables; ++k)
      if (SameCharge(now[kept.size()], was[k])) kept.push_back(k);
    if (tables >= written || kept.size() < tables) {
      kept.clear();
      for (size_t k = 0; k < std::min(written, tables); ++k) kept.push_back(k);
    }
    for (size_t k = 0; k < kept.size(); ++k)
      Table(&(*list)[kept[k]], "[[charge]]", ChargeKeyValues(now[k], &was[kept[k]]), std::nullopt);
    for (size_t k = 0, next = 0; k < written; ++k) {
      if (next < kept.size() && kept[next] == k)
        ++next;
      else
        TakeOutTable(*(*list)[k].as_table());
    }
    if (tables <= written) return;
    std::string added;
    for (size_t k = written; k < tables; ++k)
      added += "\n[[charge]]\n" + KeyLines(ChargeKeyValues(now[k], nullptr));
    if (written == 0) {
      if (node) RefuseWrite("the file's empty array of charges takes no [[charge]] table");
      AtEnd(added.substr(1));
      return;
    }
    const toml::table& last = *(*list)[written - 1].as_table();
    if (last.is_inline()) RefuseWrite("charges cannot be added to an inline array of charges");
    Insert(doc_.LineStart(TableEnd(last) + 1), added);
  }

 private:
  void Insert(size_t at, std::string text) { edits_.push_back({at, at, std::move(text)}); }

  // The value's text replaced; a trailing comment keeps its column where the spaces
  // before it allow, with one space at least.
  void Replace(const toml::node& value, std::string text) {
    const size_t begin = doc_.Offset(value.source().begin);
    const size_t end = doc_.Offset(value.source().end);
    const std::string_view all = doc_.Text();
    size_t comment = end;
    while (comment < all.size() && (all[comment] == ' ' || all[comment] == '\t')) ++comment;
    const std::string_view was = all.substr(begin, end - begin);
    if (comment > end && comment < all.size() && all[comment] == '#' &&
        was.find('\n') == std::string_view::npos) {
      const int64_t spaces = int64_t(comment - end) + Characters(was) - Characters(text);
      text.append(size_t(std::max<int64_t>(1, spaces)), ' ');
      edits_.push_back({begin, comment, std::move(text)});
      return;
    }
    edits_.push_back({begin, end, std::move(text)});
  }

  // At the end of the file, after a blank line.
  void AtEnd(const std::string& text) {
    const size_t lines = doc_.Lines();
    Insert(doc_.Text().size(), (lines == 0 || doc_.Blank(lines) ? "" : "\n") + text);
  }

  // The first of the unindented comment lines directly above line.
  size_t BlockStart(size_t line) const {
    while (line > 1 && doc_.Comment(line - 1)) --line;
    return line;
  }

  // The last line of a table written under a header: its last value and the indented
  // comment lines that continue that value's comment.
  size_t TableEnd(const toml::table& table) const {
    size_t last = table.source().begin.line;
    for (auto&& [key, value] : table) last = std::max<size_t>(last, value.source().end.line);
    while (last < doc_.Lines() && doc_.IndentedComment(last + 1)) ++last;
    return last;
  }

  void AddToTable(const toml::table& table, const std::vector<const SceneKeyValue*>& added,
                  const std::string& lines) {
    if (!table.is_inline()) {
      if (doc_.First(table.source().begin.line) != '[')
        RefuseWrite("a key cannot be added to a table given by dotted keys");
      Insert(doc_.LineStart(TableEnd(table) + 1), lines);
      return;
    }
    // { a = 1 } takes ", b = 2" before its closing brace.
    size_t end = doc_.Offset(table.source().end);
    if (end == 0 || doc_.Text()[end - 1] != '}') RefuseWrite("an inline table without its end");
    --end;
    while (end > 0 && (doc_.Text()[end - 1] == ' ' || doc_.Text()[end - 1] == '\t')) --end;
    std::string text;
    for (const SceneKeyValue* k : added) {
      if (!text.empty() || !table.empty()) text += ",";
      text += ' ';
      text += k->key;
      text += " = ";
      text += *k->text;
    }
    Insert(end, text);
  }

  // The lines of a key, from its own line to its value's end and the indented comment
  // lines below.
  void TakeOut(const toml::table& table, std::string_view name) {
    for (auto&& [key, value] : table) {
      if (key.str() != name) continue;
      const size_t line = key.source().begin.line;
      const size_t start = doc_.LineStart(line);
      const size_t at = doc_.Offset(key.source().begin);
      const std::string_view before = doc_.Text().substr(start, at - start);
      if (table.is_inline() || before.find_first_not_of(" \t") != std::string_view::npos)
        RefuseWrite("the key '" + std::string(name) +
                    "' cannot be taken out of the line it shares with others");
      size_t last = value.source().end.line;
      while (last < doc_.Lines() && doc_.IndentedComment(last + 1)) ++last;
      edits_.push_back({start, doc_.LineStart(last + 1), {}});
    }
  }

  // A [[charge]] table with the comment lines directly above it, up to the next table's;
  // the last table of the file with the blank lines above it.
  void TakeOutTable(const toml::table& table) {
    if (table.is_inline()) RefuseWrite("charges cannot be removed from an inline array");
    const size_t header = table.source().begin.line;
    size_t start = BlockStart(header);
    size_t stop = doc_.Lines() + 1;
    const auto next = std::upper_bound(headers_.begin(), headers_.end(), header);
    if (next != headers_.end()) {
      stop = BlockStart(*next);
    } else {
      while (start > 1 && doc_.Blank(start - 1)) --start;
    }
    edits_.push_back({doc_.LineStart(start), doc_.LineStart(stop), {}});
  }

  Document doc_;
  const toml::table& root_;
  std::vector<size_t> headers_;  // the lines of the tables' headers, in order
  std::vector<Edit> edits_;
};

std::string EditedText(const Scene& scene, std::string_view original, std::string_view file,
                       const ChargeFileReader* reader) {
  SceneResult read =
      reader ? ParseSceneText(original, file, *reader) : ParseSceneText(original, file);
  if (const auto* e = std::get_if<SceneError>(&read))
    RefuseWrite("the original does not read as a scene: " + e->Describe());
  const Scene& was = std::get<Scene>(read);
  std::string text(original);
  if (!text.empty() && text.back() != '\n') text += CrlfLines(text) ? "\r\n" : "\n";
  const toml::table root = toml::parse(text, file);

  // The charge files' charges come after the tables' charges and stay as they are.
  const toml::node* tables_node = root.get("charge");
  const size_t tables =
      tables_node && tables_node->as_array() ? tables_node->as_array()->size() : 0;
  const size_t from_files = was.charges.size() - tables;
  bool files_kept = scene.charges.size() >= from_files;
  for (size_t k = 0; files_kept && k < from_files; ++k)
    files_kept =
        SameCharge(scene.charges[scene.charges.size() - from_files + k], was.charges[tables + k]);
  if (!files_kept)
    RefuseWrite(
        "the charges of the [[charge_file]] tables were changed; they cannot be written back "
        "into their files");

  Editor editor(text, root);
  if (scene.name != was.name) editor.Name(scene.name);
  editor.Table(root.get("field"), "[field]", FieldKeyValues(scene.field, was.field),
               editor.FirstTablePlace());
  editor.Charges(scene.charges, was.charges, scene.charges.size() - from_files);
  editor.Table(root.get("view"), "[view]", ViewKeyValues(scene.view, was.view), std::nullopt);
  if (editor.Edits().empty()) return std::string(original);
  return Applied(text, editor.Edits());
}

SceneWriteResult Write(const Scene& scene, std::string_view original, std::string_view file,
                       const ChargeFileReader* reader) {
  try {
    if (scene.testCurve) RefuseWrite("the test curve has no scene file");
    if (auto problem = SceneProblem(scene)) RefuseWrite(*problem);
    for (const FieldCharge& c : scene.charges)
      if (c.Colour.rgbAlpha != 0) RefuseWrite("a charge's colour has a fourth byte other than 0");
    const StartView fresh;
    if (!scene.view.placed &&
        !(SameVector(scene.view.pos, fresh.pos) && SameVector(scene.view.forward, fresh.forward) &&
          SameVector(scene.view.up, fresh.up)))
      RefuseWrite("a view with pos, forward or up of its own must be placed");

    const std::string stem = std::filesystem::path(std::string(file)).stem().string();
    std::string text =
        original.empty() ? CleanText(scene, stem) : EditedText(scene, original, file, reader);

    // Read back: with charge files only from an edit that kept them.
    SceneResult back = reader ? ParseSceneText(text, file, *reader) : ParseSceneText(text, file);
    if (const auto* e = std::get_if<SceneError>(&back))
      RefuseWrite("the text written does not read back: " + e->Describe());
    if (auto difference = SceneDifference(std::get<Scene>(back), scene))
      RefuseWrite("the text written reads back with another " + *difference);
    return text;
  } catch (const WriteRefusal& r) {
    return SceneWriteError{r.message};
  } catch (const toml::parse_error& e) {
    return SceneWriteError{"not a TOML file: " + std::string(e.description())};
  }
}

}  // namespace

SceneWriteResult WriteSceneText(const Scene& scene, std::string_view original,
                                std::string_view file) {
  return Write(scene, original, file, nullptr);
}

SceneWriteResult WriteSceneText(const Scene& scene, std::string_view original,
                                std::string_view file, const ChargeFileReader& reader) {
  return Write(scene, original, file, &reader);
}
