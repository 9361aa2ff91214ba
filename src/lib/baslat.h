#pragma once

namespace kovrem {

// Builds the window shell with the build-time configuration and runs it; the process ends inside.
[[noreturn]] void run();

} // namespace kovrem
