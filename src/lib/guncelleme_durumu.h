#pragma once
// The update checks' process-wide state: the last check's start, the postponed version and the
// "a check is running" flag.

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace kovrem {

using Zaman = std::chrono::system_clock::time_point;

// A postponed version and when the answer came.
struct Erteleme {
  std::string surum;
  Zaman zaman;
};

// An optional value behind a mutex. A holder that fails (throws) while holding the lock breaks it
// for good: from then on a read finds no value and a write is skipped.
template <class T> class KilitliDeger {
public:
  // Runs `is(std::optional<T> &)` under the lock and gives its result; gives nothing, without
  // running `is`, when the lock is broken.
  template <class F> auto ile(F &&is) {
    using Sonuc = std::invoke_result_t<F &, std::optional<T> &>;
    std::lock_guard kilit(kilit_);
    if constexpr (std::is_void_v<Sonuc>) {
      if (bozuk_)
        return false;
      calistir(is);
      return true;
    } else {
      if (bozuk_)
        return std::optional<Sonuc>{};
      return std::optional<Sonuc>{calistir(is)};
    }
  }

  // The value; none when the lock is broken.
  std::optional<T> oku() {
    std::optional<std::optional<T>> okunan = ile([](std::optional<T> &deger) { return deger; });
    return okunan ? std::move(*okunan) : std::nullopt;
  }

  // Replaces the value; skipped when the lock is broken.
  void yaz(T yeni) {
    ile([&yeni](std::optional<T> &deger) { deger = std::move(yeni); });
  }

  bool bozuk() {
    std::lock_guard kilit(kilit_);
    return bozuk_;
  }

private:
  template <class F> decltype(auto) calistir(F &is) {
    try {
      return is(deger_);
    } catch (...) {
      bozuk_ = true;
      throw;
    }
  }

  std::mutex kilit_;
  bool bozuk_ = false;
  std::optional<T> deger_;
};

// When the most recent check started.
extern KilitliDeger<Zaman> SON_DENETIM;
// The one postponed version.
extern KilitliDeger<Erteleme> ERTELENEN;
// A check is running.
extern std::atomic<bool> DENETIM_SURUYOR;

// The state one check works on: the statics above, or a test's own.
struct DenetimDurumu {
  KilitliDeger<Zaman> &son_denetim;
  KilitliDeger<Erteleme> &ertelenen;
  std::atomic<bool> &denetim_suruyor;
};

inline DenetimDurumu surec_durumu() {
  return {SON_DENETIM, ERTELENEN, DENETIM_SURUYOR};
}

} // namespace kovrem
