#pragma once
// A native menu bar: submenus of custom items, predefined items and separators.

#include <string>
#include <vector>

namespace shell {

enum class PredefinedItem {
  about,
  hide,
  hide_others,
  show_all,
  quit,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  minimize,
  maximize,
  close_window,
};

struct MenuItem {
  enum class Kind { custom, predefined, separator };
  Kind kind = Kind::separator;
  std::string id;          // custom items: delivered to the menu-event listeners
  std::string text;        // label
  std::string accelerator; // custom items: "CmdOrCtrl+R", "Ctrl+Cmd+F"; empty = none
  bool enabled = true;
  PredefinedItem predefined = PredefinedItem::about;

  static MenuItem custom(std::string id, std::string text, std::string accelerator = {}) {
    MenuItem m;
    m.kind = Kind::custom;
    m.id = std::move(id);
    m.text = std::move(text);
    m.accelerator = std::move(accelerator);
    return m;
  }
  static MenuItem standard(PredefinedItem which, std::string text) {
    MenuItem m;
    m.kind = Kind::predefined;
    m.predefined = which;
    m.text = std::move(text);
    return m;
  }
  static MenuItem separator() { return MenuItem{}; }
};

struct Submenu {
  std::string text;
  std::vector<MenuItem> items;
  bool enabled = true;
};

struct Menu {
  std::vector<Submenu> submenus;
};

} // namespace shell
