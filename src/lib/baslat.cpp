// Process start: wiring of the shell, the configuration thread and fatal start-up failures.
#include "lib/baslat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pthread.h>

#include "lib/baglam.h"
#include "lib/komut_isleyici.h"
#include "lib/kurulum.h"
#include "lib/menu_olayi.h"
#include "shell/builder.h"
#include "shell/components.h"

namespace kovrem {

namespace {

constexpr std::size_t BAGLAM_YIGIN_BOYUTU = 8 * 1024 * 1024;

struct BaglamIsi {
  std::optional<shell::Result<Baglam>> sonuc;
};

void *baglam_olustur(void *veri) {
  auto *is = static_cast<BaglamIsi *>(veri);
  is->sonuc.emplace(uretilen_baglam(GOMULU_VARLIKLAR()));
  return nullptr;
}

[[noreturn]] void olumcul(const std::string &metin) {
  std::fprintf(stderr, "%s\n", metin.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

// Builds the record on a thread of its own with an 8 MiB stack and waits for it.
Baglam baglami_kur() {
  pthread_attr_t nitelik;
  pthread_attr_init(&nitelik);
  pthread_attr_setstacksize(&nitelik, BAGLAM_YIGIN_BOYUTU);
  BaglamIsi is;
  pthread_t is_parcacigi;
  int hata = pthread_create(&is_parcacigi, &nitelik, baglam_olustur, &is);
  pthread_attr_destroy(&nitelik);
  if (hata != 0)
    olumcul(std::string("unable to create thread with 8MiB stack: ") + std::strerror(hata) + " (os error " +
            std::to_string(hata) + ")");
  pthread_join(is_parcacigi, nullptr);
  if (!is.sonuc || !*is.sonuc)
    olumcul("the generated configuration context failed while it was being created");
  return std::move(**is.sonuc);
}

// Builds the shell; an exception on the way (threads that cannot start, a failing random device)
// is a failed build like any other.
shell::Result<std::unique_ptr<shell::Application>> kabugu_kur(shell::Builder builder, Baglam baglam) {
  try {
    return std::move(builder).build(std::move(baglam));
  } catch (const std::exception &hata) {
    return shell::make_error(hata.what());
  } catch (...) {
    return shell::make_error("bilinmeyen bir hata");
  }
}

} // namespace

void run() {
  shell::Builder builder;
  shell::ShellSettings ayarlar;
  ayarlar.asset_scheme = VARLIK_SEMASI;
  builder.settings(ayarlar);

  shell::opener::OpenerSettings acici;
  acici.open_links_on_click = false;
  builder.component(shell::make_opener_component(acici));
  builder.component(shell::make_window_state_component(pencere_durumu_ayarlari()));
  builder.setup(kurulum);
  builder.command_handler(komut_isleyici);
  builder.on_menu_event(menu_olayi);

  Baglam baglam = baglami_kur();

  auto uygulama = kabugu_kur(std::move(builder), std::move(baglam));
  if (!uygulama)
    olumcul("Kovrem başlatılamadı: " + uygulama.error().debug_text());
  (*uygulama)->run([](shell::App &, shell::RunEvent) {});
  std::abort(); // not reached: the event loop ends the process
}

} // namespace kovrem
