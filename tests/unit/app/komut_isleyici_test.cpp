// The application's command handler against a small stand-in for the running application, with
// a probe the test decides: reachable, unreachable or failing.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "derleme_ayarlari.h"
#include "lib/komut_isleyici.h"
#include "lib/panel_yokla.h"

namespace shell::detail {
class AppCore {
public:
  Runtime runtime{1, 1};
};
} // namespace shell::detail

namespace shell {
Runtime &App::runtime() const {
  return core_->runtime;
}
} // namespace shell

namespace kovrem {
namespace {
std::function<bool()> sahte_yoklama;
} // namespace

bool panel_yokla() {
  return sahte_yoklama();
}

namespace {

using namespace std::chrono_literals;

struct Cevap {
  bool ok;
  std::string metin;
};

class KomutIsleyici : public testing::Test {
protected:
  // Calls the handler; the future holds the answer once the call is answered, and breaks when the
  // last copy of the answer path goes without an answer.
  std::pair<bool, std::future<Cevap>> cagir(const std::string &ad) {
    auto soz = std::make_shared<std::promise<Cevap>>();
    auto gelecek = soz->get_future();
    shell::Responder yanit([soz](bool ok, std::string metin) { soz->set_value({ok, std::move(metin)}); });
    shell::CommandCall cagri;
    cagri.name = ad;
    return {komut_isleyici(uygulama_, cagri, yanit), std::move(gelecek)};
  }

  shell::App uygulama_{std::make_shared<shell::detail::AppCore>()};
};

TEST_F(KomutIsleyici, PanelAddressIsAnsweredAtOnceAsAJsonString) {
  auto [islendi, cevap] = cagir("panel_adresi");
  EXPECT_TRUE(islendi);
  ASSERT_EQ(cevap.wait_for(0s), std::future_status::ready);
  const Cevap c = cevap.get();
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.metin, "\"https://" + std::string(PANEL_KONAK) + "/\"");
}

TEST_F(KomutIsleyici, ReachabilityAnswersTheProbesResultAndFalseWhenItCannotBeJoined) {
  const struct {
    const char *durum;
    std::function<bool()> yoklama;
    const char *beklenen;
  } durumlar[] = {
      {"reachable", [] { return true; }, "true"},
      {"unreachable", [] { return false; }, "false"},
      {"probe throws", []() -> bool { throw std::runtime_error("no sockets left"); }, "false"},
  };
  for (const auto &d : durumlar) {
    sahte_yoklama = d.yoklama;
    auto [islendi, cevap] = cagir("panel_ulasilabilir");
    EXPECT_TRUE(islendi) << d.durum;
    ASSERT_EQ(cevap.wait_for(10s), std::future_status::ready) << d.durum << ": never answered";
    const Cevap c = cevap.get();
    EXPECT_TRUE(c.ok) << d.durum;
    EXPECT_EQ(c.metin, d.beklenen) << d.durum;
  }
}

TEST_F(KomutIsleyici, AProbeNeverWaitsBehindOneThatStillHangs) {
  // The first probe hangs (its page is gone, its host swallows the connection); the next ones
  // answer at once. The runtime has a single blocking thread.
  std::promise<void> basladi, birak;
  std::shared_future<void> birakildi = birak.get_future().share();
  auto ilk = std::make_shared<std::atomic<bool>>(true);
  sahte_yoklama = [&basladi, birakildi, ilk] {
    if (ilk->exchange(false)) {
      basladi.set_value();
      birakildi.wait();
    }
    return false;
  };
  auto [islendi, asili] = cagir("panel_ulasilabilir");
  EXPECT_TRUE(islendi);
  EXPECT_EQ(basladi.get_future().wait_for(10s), std::future_status::ready);
  for (int i = 0; i < 3; ++i) {
    auto cevap = cagir("panel_ulasilabilir").second;
    EXPECT_EQ(cevap.wait_for(10s), std::future_status::ready) << "probe " << i << " waited behind the first";
  }
  EXPECT_EQ(asili.wait_for(0s), std::future_status::timeout);
  birak.set_value();
  ASSERT_EQ(asili.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(asili.get().metin, "false");
}

TEST_F(KomutIsleyici, OtherNamesAreNotHandledAndLeftUnanswered) {
  for (const char *ad :
       {"", "panel", "Panel_adresi", "panel_adresi ", "panel_ulasilabilir2", "plugin:panel_adresi"}) {
    auto [islendi, cevap] = cagir(ad);
    EXPECT_FALSE(islendi) << ad;
    // The handler kept no answer path: it was dropped without an answer.
    EXPECT_THROW(cevap.get(), std::future_error) << ad;
  }
}

} // namespace
} // namespace kovrem
