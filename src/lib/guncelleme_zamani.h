#pragma once
// When the background task checks and when a postponed version is asked about again.

#include <chrono>
#include <optional>
#include <string_view>

#include "lib/guncelleme_durumu.h"

namespace kovrem {

// Wait of the background task before its first look.
inline constexpr std::chrono::seconds ILK_BEKLEME{6};
// Wait of the background task after each look (after its check, if one ran).
inline constexpr std::chrono::seconds YOKLAMA_ARALIGI{1800};
// A background check is due this long after the last check started.
inline constexpr std::chrono::seconds DENETIM_ARALIGI{21600};
// Silent checks leave a postponed version unasked for this long.
inline constexpr std::chrono::seconds ERTELEME_SURESI{86400};

// Whether the new-version question is to be asked about `surum` at `simdi`.
bool sorulmali(const std::optional<Erteleme> &ertelenen, std::string_view surum, Zaman simdi);

// Whether a background check is due at `simdi`, given when the last check started.
bool denetim_zamani(const std::optional<Zaman> &son_denetim, Zaman simdi);

} // namespace kovrem
