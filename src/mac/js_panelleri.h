/*
 * Declares the UI-delegate method bodies for the JavaScript panels. Each takes the receiver and
 * the selector first, then WebKit's arguments in selector order. The completion block's parameter
 * carries the panel's answer.
 */
#pragma once
// The JavaScript alert, confirm and prompt panels, as methods of the web view's UI delegate.

#include "shell/web_view.h"

namespace kovrem {

using shell::delegate::Block;
using shell::delegate::Object;
using shell::delegate::Selector;
using OptionalText = shell::ui_delegate::OptionalText;

void js_uyari_paneli(Object &temsilci, const Selector &secici, shell::WebView *web_view,
                     const OptionalText &mesaj, const shell::FrameInfo *cerceve, Block<void()> tamamlama);
void js_onay_paneli(Object &temsilci, const Selector &secici, shell::WebView *web_view,
                    const OptionalText &mesaj, const shell::FrameInfo *cerceve, Block<void(bool)> tamamlama);
// The answer is an empty optional when the prompt is cancelled.
void js_metin_paneli(Object &temsilci, const Selector &secici, shell::WebView *web_view,
                     const OptionalText &istem, const OptionalText &varsayilan_metin,
                     const shell::FrameInfo *cerceve, Block<void(const OptionalText &)> tamamlama);

} // namespace kovrem
