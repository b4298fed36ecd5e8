#pragma once
// The text of a scene file for a scene, as the explorer saves it: a clean file, or the file
// the scene was read from with only the changed values rewritten, as a person edits it.
//
// Every number is written in its shortest form that reads back as the same double, always
// as a float ("1.0", "0.01", "1e-9"). The text written is read back before it is returned:
// a scene that would not read back as exactly itself is refused.
//
// A clean file (original empty): name (left out when it is the file's stem), [field] with
// the values that differ from the defaults, one [[charge]] table per charge (at and q;
// colour when not the default), and [view] when the view is placed (pos, forward and up)
// or has values that differ from the defaults.
//
// An edit of original (the text the scene was read from; it must read as a scene):
//   - A value that reads back as the same value is left as written, in whatever form
//     (`q = 1`, an inline table). A changed value is replaced in place; the rest of its
//     line, its trailing comment included, stays, the comment in its column where the
//     spaces before it allow. New lines end as the file's first line does ("\r\n" or
//     "\n"); a file without a last newline gets one when it is edited.
//   - A new key goes at the end of its table: after the table's last key and the indented
//     comment lines that continue that key's comment. A missing [field] is created before
//     the first table (and the comment lines directly above it), a missing [view] at the
//     end of the file, a missing name before the first key or table (and the comment lines
//     directly above it).
//   - A value back at its default stays written, with the default value. A value that can
//     only be left out (an optional value unset, no bound, pos, forward and up of a view no
//     longer placed) has its key's lines taken out, with the indented comment lines below
//     them.
//   - [[charge]] tables are matched with the scene's charges: when the scene's charges are
//     the original's with some taken out, each keeps its table and the others' tables go;
//     otherwise by order, the tables past the scene's last charge going. A removed charge's
//     table goes with the comment lines directly above its header (unindented lines
//     starting with '#', no blank line between) and everything up to the next table's
//     such comment lines, or to the end of the file (with the blank lines above it then);
//     added charges follow the last [[charge]] table as new tables.
//   - The charges of [[charge_file]] tables are read after those of the [[charge]] tables
//     and cannot be written back into their files: the scene's charges must end with the
//     charge files' charges, unchanged, and the [[charge_file]] tables stay as they are.
//     Any other scene is refused. An original with charge files needs the reader of their
//     texts.
//   - Keys in an inline table take replaced values and new keys; a key that must be taken
//     out of one, a key new to a table given by dotted keys, or a charge added to or
//     removed from an inline array of charges, is refused.
// An unchanged scene gives back original byte for byte.

#include <string>
#include <string_view>
#include <variant>

#include "scene/scene_file.h"

struct SceneWriteError {
  std::string message;
};

using SceneWriteResult = std::variant<std::string, SceneWriteError>;

// file names the scene as the reader is given it: its stem is the default name.
SceneWriteResult WriteSceneText(const Scene& scene, std::string_view original,
                                std::string_view file);
// The same for an original with [[charge_file]] tables, read with reader as by
// ParseSceneText.
SceneWriteResult WriteSceneText(const Scene& scene, std::string_view original,
                                std::string_view file, const ChargeFileReader& reader);
