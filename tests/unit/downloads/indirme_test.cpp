#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/indirme.h"
#include "shell/app.h"
#include "shell/paths.h"

namespace fs = std::filesystem;

namespace shell {
struct NativeWebViewObjects;
}

namespace {

// A window that records the scripts evaluated in it. (Members are not marked override: the
// interface may gain methods that this stand-in already declares.)
class KayitliPencere : public shell::Window {
public:
  std::vector<std::string> betikler;

  std::string label() const { return "main"; }
  std::string title() const { return "Kovrem"; }
  shell::App app() const { std::abort(); }
  void eval(const std::string &script) { betikler.push_back(script); }
  shell::Result<void> navigate(const std::string &) { return {}; }
  std::string url() const { return {}; }
  shell::Result<void> print() { return {}; }
  shell::Result<void> set_fullscreen(bool) { return {}; }
  bool is_fullscreen() const { return false; }
  shell::Result<void> close() { return {}; }
  void set_zoom(double) {}
  double zoom() const { return 1; }
  shell::WindowGeometry &geometry() { std::abort(); }
  shell::Result<void> with_native_objects(std::function<void(shell::NativeWebViewObjects &)>) { return {}; }
};

class GeciciKlasor : public ::testing::Test {
protected:
  void SetUp() override {
    klasor = fs::temp_directory_path() / ("indirme-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(klasor);
    fs::create_directories(klasor);
  }
  void TearDown() override { fs::remove_all(klasor); }

  void olustur(const std::vector<std::string> &adlar) {
    for (const auto &ad : adlar)
      std::ofstream(klasor / ad) << "x";
  }

  // Empties the folder, then makes these files in it.
  void yalniz(const std::vector<std::string> &adlar) {
    fs::remove_all(klasor);
    fs::create_directories(klasor);
    olustur(adlar);
  }

  struct AdDurumu {
    std::string onerilen;
    std::vector<std::string> mevcut;
    std::string sonuc;
  };

  // Each suggested name, with only `mevcut` in the folder, gives the file name `sonuc`.
  void adlari_sina(const std::vector<AdDurumu> &durumlar) {
    for (const auto &d : durumlar) {
      yalniz(d.mevcut);
      EXPECT_EQ(indirilen_ad(d.onerilen), d.sonuc) << d.onerilen;
    }
  }

  // The shell's proposal for the suggested name, then the handler's renumbering: a file name.
  std::string indirilen_ad(const std::string &onerilen) {
    fs::path hedef = shell::first_free_download_name(klasor, onerilen);
    kovrem::indirme_yolu(hedef);
    EXPECT_EQ(hedef.parent_path(), klasor);
    return hedef.filename().string();
  }

  fs::path klasor;
};

std::string bildirim(const std::string &metin, bool basarili) {
  return "window.__kovremBildir && window.__kovremBildir(\"" + metin + "\", " +
         (basarili ? "true" : "false") + ")";
}

} // namespace

TEST_F(GeciciKlasor, TakenNamesAreNumberedAtTheFirstDotThenAtTheLastDot) {
  adlari_sina({
      {"rapor", {"rapor", "rapor (1)"}, "rapor (2)"},
      {"rapor.pdf", {"rapor.pdf"}, "rapor (1).pdf"},
      {"yedek.sql.gz", {"yedek.sql.gz"}, "yedek.sql (1).gz"},
      {"yedek.sql.gz", {"yedek.sql.gz", "yedek (1).sql.gz"}, "yedek.sql (1).gz"},
      {"yedek.sql.gz", {"yedek.sql.gz", "yedek.sql (1).gz"}, "yedek.sql (2).gz"},
      {"Fatura 12.05.2024.pdf", {"Fatura 12.05.2024.pdf"}, "Fatura 12.05.2024 (1).pdf"},
      {".env", {".env"}, ".env (1)"},
      {".config.json", {".config.json"}, ".config (1).json"},
      {"rapor.pdf", {}, "rapor.pdf"},
      {"a.", {"a."}, "a (1)."},
  });
}

TEST_F(GeciciKlasor, ShellProposalCountsAtTheFirstDot) {
  olustur({"yedek.sql.gz", "yedek (1).sql.gz"});
  EXPECT_EQ(shell::first_free_download_name(klasor, "yedek.sql.gz"), klasor / "yedek (2).sql.gz");
  EXPECT_EQ(shell::first_free_download_name(klasor, "yeni.txt"), klasor / "yeni.txt");
}

TEST_F(GeciciKlasor, FreshNamesThatLookNumberedAreRenumberedOnlyWhenTheirLowerNumbersExist) {
  struct Durum {
    std::string ad;
    std::vector<std::string> mevcut;
    std::string sonuc;
  };
  const std::vector<Durum> durumlar = {
      // N = 1 after leading zeros or a plus sign: the plain name alone must exist.
      {"rapor (01).pdf", {"rapor.pdf"}, "rapor (1).pdf"},
      {"rapor (+1).pdf", {"rapor.pdf"}, "rapor (1).pdf"},
      {"rapor (1).pdf", {}, "rapor (1).pdf"},
      {"rapor (2024).pdf", {"rapor.pdf", "rapor (1).pdf"}, "rapor (2024).pdf"},
      {"rapor (3).tar.gz", {"rapor.tar.gz", "rapor (1).tar.gz", "rapor (2).tar.gz"}, "rapor.tar (1).gz"},
      // The last " (" counts: base "a (1)", N = 2.
      {"a (1) (2).pdf", {"a (1).pdf", "a (1) (1).pdf"}, "a (1) (2).pdf"},
      {"a (1) (2).tar.gz", {"a (1).tar.gz", "a (1) (1).tar.gz"}, "a (1).tar (1).gz"},
  };
  for (const auto &d : durumlar) {
    yalniz(d.mevcut);
    fs::path hedef = klasor / d.ad;
    kovrem::indirme_yolu(hedef);
    EXPECT_EQ(hedef, klasor / d.sonuc) << d.ad;
  }
}

TEST_F(GeciciKlasor, NamesThatAreNotNumberedStayUnchanged) {
  olustur({"rapor.pdf", "rapor.tar.gz", "rapor (1).tar.gz"});
  for (const char *ad :
       {"rapor (1) son.pdf", "rapor (1)x.pdf", "rapor ().pdf", "rapor (-1).pdf", "rapor (0).pdf",
        "rapor (4294967296).pdf", "rapor (+).pdf", "rapor (1 ).pdf", "rapor(1).pdf"}) {
    fs::path hedef = klasor / ad;
    kovrem::indirme_yolu(hedef);
    EXPECT_EQ(hedef, klasor / ad) << ad;
  }
  // The destination itself exists.
  fs::path hedef = klasor / "rapor (1).tar.gz";
  kovrem::indirme_yolu(hedef);
  EXPECT_EQ(hedef, klasor / "rapor (1).tar.gz");
  // Not valid UTF-8, no folder.
  olustur({"rapor\xff.tar.gz"});
  fs::path bozuk = klasor / "rapor\xff (1).tar.gz";
  kovrem::indirme_yolu(bozuk);
  EXPECT_EQ(bozuk, klasor / "rapor\xff (1).tar.gz");
  fs::path yalniz = "rapor (1).tar.gz";
  kovrem::indirme_yolu(yalniz);
  EXPECT_EQ(yalniz, fs::path("rapor (1).tar.gz"));
}

TEST_F(GeciciKlasor, HostileAndEmptyNamesGiveAPlainNameInsideTheFolder) {
  adlari_sina({
      {"../x", {}, "x"},
      {"../../.bashrc", {}, ".bashrc"},
      {"/tmp/abs.txt", {}, "abs.txt"},
      {"a/b", {}, "b"},
      {"sub/", {}, "indirme"},
      {".", {}, "indirme"},
      {"..", {}, "indirme"},
      {"", {}, "indirme"},
      {"", {"indirme"}, "indirme (1)"},
      {std::string("a\0b.txt", 7), {}, "indirme"},
      {"...", {}, "..."},
  });
}

TEST_F(GeciciKlasor, OnlyAPlainNameDirectlyInsideTheFolderIsADestination) {
  EXPECT_TRUE(shell::is_download_destination(klasor, klasor / "rapor.pdf"));
  EXPECT_TRUE(shell::is_download_destination(klasor, klasor / std::string(244, 'a')));
  for (const fs::path &yol : {klasor / ".." / "x", klasor / "alt" / "x", fs::path("/tmp/x"), klasor / ".",
                              klasor / "..", klasor, klasor / std::string(245, 'a')})
    EXPECT_FALSE(shell::is_download_destination(klasor, yol)) << yol;
}

TEST_F(GeciciKlasor, LongNamesAreShortenedToFitWithTheirNumberKeepingTheExtension) {
  // Room for the web view's ".wkdownload" beside the file within the file system's 255 bytes.
  ASSERT_EQ(shell::kMaxDownloadNameBytes, 244u);
  auto s = [](int n) {
    std::string metin;
    for (int i = 0; i < n; ++i)
      metin += "ş";
    return metin;
  };
  struct Durum {
    std::string onerilen;
    bool alinmis;
    std::string sonuc;
  };
  const std::vector<Durum> durumlar = {
      {std::string(240, 'a') + ".pdf", false, std::string(240, 'a') + ".pdf"},
      {std::string(240, 'a') + ".pdf", true, std::string(236, 'a') + " (1).pdf"},
      {std::string(296, 'b') + ".pdf", false, std::string(240, 'b') + ".pdf"},
      // Multi-byte characters are cut whole.
      {"a" + s(121) + ".pdf", false, "a" + s(119) + ".pdf"},
      {"a" + s(119) + "b.pdf", true, "a" + s(117) + " (1).pdf"},
      // Shortened, the plain name is not in the folder, so the number stays at the first dot.
      {std::string(237, 'y') + ".sql.gz", true, std::string(233, 'y') + " (1).sql.gz"},
      // Where the stem is short the text between the first and the last dot gives way, and an
      // extension alone too long is cut last.
      {"a." + std::string(300, 'm') + ".pdf", false, "a." + std::string(238, 'm') + ".pdf"},
      {"." + std::string(300, 'e'), false, "." + std::string(243, 'e')},
      // An extension too long for any stem is cut so the name keeps its first character.
      {"e." + std::string(260, 'x'), false, "e." + std::string(242, 'x')},
  };
  for (const auto &d : durumlar) {
    yalniz(d.alinmis ? std::vector<std::string>{d.onerilen} : std::vector<std::string>{});
    const std::string ad = indirilen_ad(d.onerilen);
    EXPECT_EQ(ad, d.sonuc) << d.onerilen;
    EXPECT_LE(ad.size(), shell::kMaxDownloadNameBytes);
  }

  // The renumbering at the last dot fits its name the same way.
  yalniz({std::string(237, 'y') + ".sql.gz"});
  fs::path hedef = klasor / (std::string(237, 'y') + " (1).sql.gz");
  kovrem::indirme_yolu(hedef);
  EXPECT_EQ(hedef, klasor / (std::string(233, 'y') + ".sql (1).gz"));
}

TEST_F(GeciciKlasor, ADanglingLinkHoldsItsNameAndIsNeverRemoved) {
  for (const char *ad : {"bag.txt", "yedek.sql.gz", "yedek.sql (1).gz"})
    fs::create_symlink(klasor / "yok", klasor / ad);
  EXPECT_EQ(indirilen_ad("bag.txt"), "bag (1).txt");
  EXPECT_EQ(indirilen_ad("yedek.sql.gz"), "yedek.sql (2).gz");

  // What an unfinished download left goes; a link, or a folder, with that name stays.
  olustur({"yarim.zip"});
  fs::create_directory(klasor / "klasor.zip");
  for (const char *ad : {"yarim.zip", "bag.txt", "klasor.zip", "hic.zip"})
    shell::remove_unfinished_download(klasor / ad);
  EXPECT_FALSE(shell::download_name_taken(klasor / "yarim.zip"));
  EXPECT_TRUE(fs::is_symlink(klasor / "bag.txt"));
  EXPECT_TRUE(fs::is_directory(klasor / "klasor.zip"));
}

TEST_F(GeciciKlasor, WhatHoldsThePartialFilesNameTakesTheName) {
  // The web view writes "<name>.wkdownload" first: a link there would be written through, and a
  // folder there deleted.
  fs::create_symlink(klasor / "yok", klasor / "bag.txt.wkdownload");
  fs::create_symlink("/etc/hostname", klasor / "dis.txt.wkdownload");
  fs::create_directory(klasor / "klasor.zip.wkdownload");
  olustur({"yedek.sql.gz", "yedek.sql (1).gz.wkdownload"});
  EXPECT_EQ(indirilen_ad("bag.txt"), "bag (1).txt");
  EXPECT_EQ(indirilen_ad("dis.txt"), "dis (1).txt");
  EXPECT_EQ(indirilen_ad("klasor.zip"), "klasor (1).zip");
  EXPECT_EQ(indirilen_ad("yedek.sql.gz"), "yedek.sql (2).gz");
}

TEST_F(GeciciKlasor, NamesGivenToDownloadsInFlightAreTakenUntilTheyEnd) {
  shell::DownloadNamesInFlight adlar;
  const shell::DownloadNameTaken alinmis = [&](const fs::path &yol) { return adlar.taken(yol); };
  // Each download is given the name that the shell proposes and the handler renumbers, before
  // any of their files exist.
  auto ver = [&](const std::string &onerilen) {
    fs::path hedef = shell::first_free_download_name(klasor, onerilen, alinmis);
    kovrem::indirme_yolu(hedef, alinmis);
    adlar.give(hedef);
    return hedef.filename().string();
  };
  EXPECT_EQ(ver("fatura.pdf"), "fatura.pdf");
  EXPECT_EQ(ver("fatura.pdf"), "fatura (1).pdf");
  EXPECT_EQ(ver("fatura.pdf"), "fatura (2).pdf");
  EXPECT_EQ(ver("yedek.sql.gz"), "yedek.sql.gz");
  EXPECT_EQ(ver("yedek.sql.gz"), "yedek.sql (1).gz");
  EXPECT_EQ(ver("yedek.sql.gz"), "yedek.sql (2).gz");
  EXPECT_TRUE(fs::is_empty(klasor));

  // A name given back is free again; one given twice stays taken until both give it back.
  adlar.give_back(klasor / "fatura (1).pdf");
  EXPECT_EQ(ver("fatura.pdf"), "fatura (1).pdf");
  adlar.give(klasor / "fatura (1).pdf");
  adlar.give_back(klasor / "fatura (1).pdf");
  EXPECT_TRUE(adlar.taken(klasor / "fatura (1).pdf"));

  // A download in flight writes its partial file too, which no other may be given, and the
  // reverse.
  adlar.give(klasor / "a");
  adlar.give(klasor / "b.wkdownload");
  EXPECT_TRUE(adlar.taken(klasor / "a.wkdownload"));
  EXPECT_TRUE(adlar.taken(klasor / "b"));
  EXPECT_FALSE(adlar.taken(klasor / "a.wkdownload.wkdownload"));
  EXPECT_FALSE(adlar.taken(klasor / "c"));
}

TEST(IndirmeBildirimi, NoticeTexts) {
  EXPECT_EQ(kovrem::indirme_bildirim_betigi(fs::path("/ev/Downloads/rapor (1).pdf"), true),
            bildirim("İndirildi: rapor (1).pdf · İndirilenler klasörüne kaydedildi", true));
  EXPECT_EQ(kovrem::indirme_bildirim_betigi(std::nullopt, true),
            bildirim("İndirildi:  · İndirilenler klasörüne kaydedildi", true));
  EXPECT_EQ(kovrem::indirme_bildirim_betigi(fs::path("/ev/Downloads/rapor.pdf"), false),
            bildirim("İndirme tamamlanamadı. Yeniden deneyin.", false));
  EXPECT_EQ(std::string("İndirme tamamlanamadı. Yeniden deneyin.").size(), 41u);
  // Quotes and invalid bytes in the name cannot break out of the string literal.
  EXPECT_EQ(
      kovrem::indirme_bildirim_betigi(fs::path("/d/\"a\"\xff\xe2\x82.txt"), true),
      bildirim("İndirildi: \\\"a\\\"\xEF\xBF\xBD\xEF\xBF\xBD.txt · İndirilenler klasörüne kaydedildi", true));
}

TEST_F(GeciciKlasor, HandlerRecordsRenumbersAndAnnounces) {
  olustur({"yedek.sql.gz", "yedek (1).sql.gz"});
  auto hedefler = std::make_shared<kovrem::IndirmeHedefleri>();
  KayitliPencere pencere;

  shell::DownloadEvent istek;
  istek.kind = shell::DownloadEvent::Kind::requested;
  istek.url = "https://panel.example/yedek";
  istek.destination = klasor / "yedek (2).sql.gz";
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, istek, hedefler));
  EXPECT_EQ(istek.destination, klasor / "yedek.sql (1).gz");
  EXPECT_TRUE(pencere.betikler.empty());

  shell::DownloadEvent bitti;
  bitti.kind = shell::DownloadEvent::Kind::finished;
  bitti.url = istek.url;
  bitti.success = true;
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, bitti, hedefler));
  ASSERT_EQ(pencere.betikler.size(), 1u);
  EXPECT_EQ(pencere.betikler[0],
            bildirim("İndirildi: yedek.sql (1).gz · İndirilenler klasörüne kaydedildi", true));

  // The record is gone: a second end of the same address names no file.
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, bitti, hedefler));
  EXPECT_EQ(pencere.betikler[1], bildirim("İndirildi:  · İndirilenler klasörüne kaydedildi", true));

  // A path carried by the event wins over the record; a failure never names the file.
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, istek, hedefler));
  bitti.path = klasor / "baska.gz";
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, bitti, hedefler));
  EXPECT_EQ(pencere.betikler[2], bildirim("İndirildi: baska.gz · İndirilenler klasörüne kaydedildi", true));
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, istek, hedefler));
  bitti.path.reset();
  bitti.success = false;
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, bitti, hedefler));
  EXPECT_EQ(pencere.betikler[3], bildirim("İndirme tamamlanamadı. Yeniden deneyin.", false));
  EXPECT_FALSE(hedefler->al(istek.url));
}

TEST(IndirmeHedefleri, LaterRequestOfTheSameAddressReplacesTheRecord) {
  kovrem::IndirmeHedefleri hedefler;
  hedefler.kaydet("https://p/x", "/d/a.pdf");
  hedefler.kaydet("https://p/x", "/d/a (1).pdf");
  EXPECT_EQ(hedefler.al("https://p/x"), fs::path("/d/a (1).pdf"));
  EXPECT_FALSE(hedefler.al("https://p/x"));
}

TEST(IndirmeHedefleri, ABrokenLockFindsNothingAndRecordsNothing) {
  auto hedefler = std::make_shared<kovrem::IndirmeHedefleri>();
  hedefler->kaydet("https://p/x", "/d/a.pdf");
  EXPECT_FALSE(hedefler->kullan(
      [](kovrem::IndirmeHedefleri::Harita &) { throw std::runtime_error("holder failed"); }));
  EXPECT_FALSE(hedefler->al("https://p/x"));

  // Downloads still go on, unrecorded, and announce no name.
  KayitliPencere pencere;
  shell::DownloadEvent istek;
  istek.url = "https://p/y";
  istek.destination = "/d/b.pdf";
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, istek, hedefler));
  shell::DownloadEvent bitti;
  bitti.kind = shell::DownloadEvent::Kind::finished;
  bitti.url = istek.url;
  bitti.success = true;
  EXPECT_TRUE(kovrem::indirme_olayi(pencere, bitti, hedefler));
  EXPECT_EQ(pencere.betikler.at(0), bildirim("İndirildi:  · İndirilenler klasörüne kaydedildi", true));
  bool calisti = false;
  EXPECT_FALSE(hedefler->kullan([&](kovrem::IndirmeHedefleri::Harita &) { calisti = true; }));
  EXPECT_FALSE(calisti);
}
