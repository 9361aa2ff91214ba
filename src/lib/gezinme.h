#pragma once
// The navigation policy: what stays in the window and what is handed to the system.

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/window.h"

namespace kovrem {

// The host under which the shell would serve the application's assets over plain http: a name
// that never resolves, so no local service can become the top document.
inline constexpr std::string_view VARLIK_KONAGI = "kovrem.invalid";

// True lets the web view load the address; false cancels the navigation.
bool gezinme_izni(shell::App &uygulama, const std::string &adres);

// A page asked for a new window: the address goes to the system, the answer is always deny.
shell::NewWindowResponse yeni_pencere_istegi(shell::App &uygulama, const std::string &adres);

// Whether the address belongs in the window.
bool ic_adres_mi(const std::string &adres);

// The address as the system should get it: web, mail and telephone addresses only.
std::optional<std::string> disarida_acilacak_adres(const std::string &adres);

// Hands web, mail and telephone addresses to the system's default handler.
void disarida_ac(shell::App &uygulama, const std::string &adres);

} // namespace kovrem
