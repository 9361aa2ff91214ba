#pragma once
// Native alerts for the JavaScript panels.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/alert.h"

namespace kovrem {

inline const std::vector<std::string> TAMAM = {"Tamam"};
inline const std::vector<std::string> TAMAM_VAZGEC = {"Tamam", "Vazgeç"};

// What run_modal answers when the first button ("Tamam") was pressed.
inline constexpr long NSAlertFirstButtonReturn = shell::Alert::kFirstButtonReturn;

// A new alert with the message (none: the default message) and the buttons in list order.
std::unique_ptr<shell::Alert> uyari_olustur(const std::optional<std::string> &mesaj,
                                            const std::vector<std::string> &basliklar);

} // namespace kovrem
