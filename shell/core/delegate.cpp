/*
 * Maps selectors to a type encoding and an implementation. add keeps the first entry for a
 * selector, and type_encoding gives an empty string for an unknown one.
 */
#include "shell/delegate.h"

namespace shell::delegate {

std::string Class::type_encoding(std::string_view selector) const {
  const Method *method = find(selector);
  return method ? method->types : std::string();
}

const Class::Method *Class::find(std::string_view selector) const {
  auto it = methods_.find(selector);
  return it == methods_.end() ? nullptr : &it->second;
}

bool Class::add(const Selector &selector, std::string types, std::any implementation) {
  return methods_.try_emplace(selector, Method{std::move(types), std::move(implementation)}).second;
}

} // namespace shell::delegate
