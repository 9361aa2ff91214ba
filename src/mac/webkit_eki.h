#pragma once
// Native JavaScript panels and frame printing for the main window's web view: methods added to the
// class of the web view's UI delegate.

#include "shell/web_view.h"
#include "shell/window.h"

namespace kovrem {

void webkit_eki_uygula(shell::Window &ana_pencere);

void temsilciye_ekle(shell::NativeWebViewObjects &nesneler);

} // namespace kovrem
