// Prints the state table in the file's fixed layout.

#include <cstdio>
#include <string>

#include "shell/window_state/state_file.h"

namespace shell::window_state {
namespace {

void append_json_string(std::string &out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        // Six characters plus the terminating NUL that snprintf writes.
        char escaped[7];
        std::snprintf(escaped, sizeof escaped, "\\u%04x",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += escaped;
      } else {
        out += c;
      }
    }
  }
  out += '"';
}

// Members are indented four spaces inside a record indented two. `last` leaves out the comma that
// JSON forbids after the final member.
void append_member(std::string &out, std::string_view name, const std::string &value, bool last) {
  out += "    \"";
  out += name;
  out += "\": ";
  out += value;
  out += last ? "\n" : ",\n";
}

std::string truth(bool value) {
  return value ? "true" : "false";
}

// Every member is always printed, in Member order, as the strict reader requires.
void append_record(std::string &out, const WindowStateRecord &r) {
  out += "{\n";
  append_member(out, "width", std::to_string(r.width), false);
  append_member(out, "height", std::to_string(r.height), false);
  append_member(out, "x", std::to_string(r.x), false);
  append_member(out, "y", std::to_string(r.y), false);
  append_member(out, "prev_x", std::to_string(r.prev_x), false);
  append_member(out, "prev_y", std::to_string(r.prev_y), false);
  append_member(out, "maximized", truth(r.maximized), false);
  append_member(out, "visible", truth(r.visible), false);
  append_member(out, "decorated", truth(r.decorated), false);
  append_member(out, "fullscreen", truth(r.fullscreen), true);
  out += "  }";
}

} // namespace

// An empty table prints as {} on one line. Otherwise each label starts its own line, in the
// table's iteration order, and no newline follows the closing brace.
std::string print_state_file(const StateTable &table) {
  if (table.empty())
    return "{}";
  std::string out = "{\n";
  bool first = true;
  for (const auto &[label, record] : table) {
    if (!first)
      out += ",\n";
    first = false;
    out += "  ";
    append_json_string(out, label);
    out += ": ";
    append_record(out, record);
  }
  out += "\n}";
  return out;
}

} // namespace shell::window_state
