#pragma once
// The navigation policy: what stays in the window and what is handed to the system.

#include <string>

#include "shell/app.h"
#include "shell/window.h"

namespace kovrem {

// True lets the web view load the address; false cancels the navigation.
bool gezinme_izni(shell::App &uygulama, const std::string &adres);

// A page asked for a new window: always refused.
shell::NewWindowResponse yeni_pencere_istegi(shell::App &uygulama, const std::string &adres);

// Whether the address belongs in the window.
bool ic_adres_mi(const std::string &adres);

// Hands web, mail and telephone addresses to the system's default handler.
void disarida_ac(shell::App &uygulama, const std::string &adres);

} // namespace kovrem
