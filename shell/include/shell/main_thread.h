#pragma once
// Work handed to the thread that runs the default GLib main context (the GTK thread).

#include <functional>
#include <thread>

namespace shell {

// Runs fn at once when called on `main_thread`. From any other thread it is posted to the default
// main context and runs when `main_thread` next iterates it; never on the caller's thread, not even
// while no loop runs (during exit, for instance).
void run_on_main_thread(std::thread::id main_thread, std::function<void()> fn);

} // namespace shell
