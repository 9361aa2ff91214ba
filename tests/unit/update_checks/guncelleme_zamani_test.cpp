/*
 * Tests the timing rules of update checks and the locked value that holds their state. A postponed
 * version is asked about again after 86400 s, at once if the version string differs, or when the
 * clock reads before the record. A check is due with no record, after 21600 s, or when the clock
 * went back.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "lib/guncelleme_durumu.h"
#include "lib/guncelleme_zamani.h"

namespace kovrem {
namespace {

using std::chrono::seconds;

// Far enough after the epoch that subtracting seconds stays valid.
const Zaman T0 = Zaman{} + std::chrono::hours(24 * 365 * 50);

TEST(Sorulmali, FollowsTheRecordTheVersionAndTheClock) {
  struct Durum {
    const char *ad;
    std::optional<Erteleme> ertelenen;
    const char *surum;
    Zaman simdi;
    bool beklenen;
  };
  // Versions compare as exact strings, so adding or dropping a suffix counts as another version.
  const Durum durumlar[] = {
      {"no record", std::nullopt, "0.2.0", T0, true},
      {"same version, just now", Erteleme{"0.2.0", T0}, "0.2.0", T0, false},
      {"same version, 86399 s", Erteleme{"0.2.0", T0}, "0.2.0", T0 + seconds(86399), false},
      {"same version, 86400 s", Erteleme{"0.2.0", T0}, "0.2.0", T0 + seconds(86400), true},
      {"same version, later", Erteleme{"0.2.0", T0}, "0.2.0", T0 + seconds(200000), true},
      {"other version", Erteleme{"0.2.0", T0}, "0.3.0", T0 + seconds(1), true},
      {"longer version text", Erteleme{"0.2.0", T0}, "0.2.0+1", T0 + seconds(1), true},
      {"shorter version text", Erteleme{"0.2.0+1", T0}, "0.2.0", T0 + seconds(1), true},
      {"clock went back", Erteleme{"0.2.0", T0}, "0.2.0", T0 - seconds(1), true},
  };
  for (const Durum &d : durumlar)
    EXPECT_EQ(sorulmali(d.ertelenen, d.surum, d.simdi), d.beklenen) << d.ad;
}

TEST(DenetimZamani, IsDueAfterSixHoursOrWhenTheClockWentBack) {
  EXPECT_TRUE(denetim_zamani(std::nullopt, T0));
  EXPECT_FALSE(denetim_zamani(T0, T0));
  EXPECT_FALSE(denetim_zamani(T0, T0 + seconds(21599)));
  EXPECT_TRUE(denetim_zamani(T0, T0 + seconds(21600)));
  // A clock before the last check makes a check due at once instead of waiting for the clock to
  // catch up.
  EXPECT_TRUE(denetim_zamani(T0, T0 - seconds(1)));
}

// Once a callback passed to ile throws, reads find no value and later ile calls return false
// without running their callback.
TEST(KilitliDeger, AHolderThatFailsBreaksItForReadsAndWrites) {
  KilitliDeger<Erteleme> deger;
  EXPECT_FALSE(deger.oku());
  deger.yaz(Erteleme{"0.2.0", T0});
  ASSERT_TRUE(deger.oku());
  EXPECT_EQ(deger.oku()->surum, "0.2.0");

  EXPECT_THROW(
      deger.ile([](std::optional<Erteleme> &) -> bool { throw std::runtime_error("holder failed"); }),
      std::runtime_error);
  EXPECT_TRUE(deger.bozuk());
  EXPECT_FALSE(deger.oku()); // the value is still there, but reads find none
  deger.yaz(Erteleme{"0.3.0", T0});
  bool calisti = false;
  EXPECT_FALSE(deger.ile([&](std::optional<Erteleme> &) {
    calisti = true;
    return true;
  }));
  EXPECT_FALSE(calisti);
}

// The process-wide state objects must start empty; the flow tests build their own state and leave
// these alone.
TEST(SurecDurumu, StartsEmpty) {
  EXPECT_FALSE(SON_DENETIM.oku());
  EXPECT_FALSE(ERTELENEN.oku());
  EXPECT_FALSE(DENETIM_SURUYOR.load());
}

} // namespace
} // namespace kovrem
