#pragma once
// Printing a frame when WebKit asks the UI delegate to.

#include "mac/js_panelleri.h"

namespace kovrem {

void webkit_cerceve_yazdir(Object &temsilci, const Selector &secici, shell::WebView *web_view,
                           const shell::FrameInfo *cerceve);
void webkit_cerceve_yazdir_pdf(Object &temsilci, const Selector &secici, shell::WebView *web_view,
                               const shell::FrameInfo *cerceve, shell::LogicalSize ilk_sayfa,
                               Block<void()> tamamlama);

// Prints the frame (or, where the web view cannot print one frame, its whole content) with the
// print panel: attached to the web view's window when it is visible, else in a modal run of its own.
void cerceve_yazdir(shell::WebView *web_view, const shell::FrameInfo *cerceve);

} // namespace kovrem
