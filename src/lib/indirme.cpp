/*
 * Chooses destinations for downloads and reports finished downloads to the page. indirme_olayi may
 * first renumber a requested download's path with indirme_yolu, then records it in the shared
 * IndirmeHedefleri by URL. When the download ends, it takes that record back out, unless the event
 * brings its own path, and evaluates the notice script. indirme_bildirim_betigi quotes the message
 * as JSON, so file names cannot break the script. Names are checked or repaired as UTF-8 before
 * use.
 */
#include "lib/indirme.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "shell/paths.h"

namespace kovrem {

namespace fs = std::filesystem;

namespace {

// Decodes UTF-8, replacing each maximal invalid subpart by U+FFFD; `gecerli` tells whether none was.
std::string utf8_onarilmis(std::string_view metin, bool *gecerli = nullptr) {
  std::string sonuc;
  bool hatasiz = true;
  std::size_t i = 0;
  while (i < metin.size()) {
    const auto c = static_cast<unsigned char>(metin[i]);
    // ASCII bytes are copied unchanged.
    if (c < 0x80) {
      sonuc += metin[i++];
      continue;
    }
    std::size_t gereken = 0;
    unsigned char alt = 0x80, ust = 0xBF;
    // Stray continuation bytes, C0, C1 and F5 to FF leave gereken at 0, so each becomes one
    // replacement character on its own.
    if (c >= 0xC2 && c <= 0xDF) {
      gereken = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      gereken = 2;
      // Narrow limits on the first continuation byte reject overlong forms and surrogates: after
      // E0 it must be A0..BF, after ED 80..9F.
      alt = c == 0xE0 ? 0xA0 : 0x80;
      ust = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
      gereken = 3;
      alt = c == 0xF0 ? 0x90 : 0x80;
      ust = c == 0xF4 ? 0x8F : 0xBF;
    }
    std::size_t j = i + 1;
    std::size_t okunan = 0;
    while (okunan < gereken && j < metin.size()) {
      const auto d = static_cast<unsigned char>(metin[j]);
      if (d < alt || d > ust)
        break;
      // Only the first continuation byte has narrowed limits; the rest take 80..BF.
      alt = 0x80;
      ust = 0xBF;
      ++okunan;
      ++j;
    }
    if (gereken > 0 && okunan == gereken) {
      sonuc.append(metin.substr(i, gereken + 1));
    } else {
      sonuc += "\xEF\xBF\xBD";
      hatasiz = false;
    }
    // A cut-short sequence gives one replacement for the bytes read, and the byte that stopped it
    // is read again: E2 82 41 becomes U+FFFD then "A".
    i = j;
  }
  if (gecerli)
    *gecerli = hatasiz;
  return sonuc;
}

// An unsigned 32-bit decimal: digits only, leading zeros allowed, one optional leading "+".
std::optional<std::uint32_t> sayi_oku(std::string_view metin) {
  if (!metin.empty() && metin.front() == '+')
    metin.remove_prefix(1);
  if (metin.empty())
    return std::nullopt;
  for (char c : metin)
    if (c < '0' || c > '9')
      return std::nullopt;
  std::uint32_t deger = 0;
  // The digit check above has already ruled out signs and spaces; from_chars fails on values above
  // 4294967295, so "4294967296" gives nothing.
  auto [son, hata] = std::from_chars(metin.data(), metin.data() + metin.size(), deger);
  if (hata != std::errc{} || son != metin.data() + metin.size())
    return std::nullopt;
  return deger;
}

std::string numarali(std::string_view govde, std::uint64_t sayi, std::string_view uzanti) {
  std::string ad(govde);
  ad += " (";
  ad += std::to_string(sayi);
  ad += ')';
  ad += uzanti;
  return ad;
}

} // namespace

void IndirmeHedefleri::kaydet(const std::string &adres, const fs::path &hedef) {
  // A second request for the same URL replaces the earlier destination.
  kullan([&](Harita &harita) { harita.insert_or_assign(adres, hedef); });
}

std::optional<fs::path> IndirmeHedefleri::al(const std::string &adres) {
  std::optional<fs::path> kayit;
  kullan([&](Harita &harita) {
    // extract removes the entry, so a destination is handed out once; a later lookup for the same
    // URL finds nothing.
    if (auto dugum = harita.extract(adres))
      kayit = std::move(dugum.mapped());
  });
  return kayit;
}

bool indirme_olayi(shell::Window &pencere, shell::DownloadEvent &olay,
                   const std::shared_ptr<IndirmeHedefleri> &indirme_hedefleri) {
  if (olay.kind == shell::DownloadEvent::Kind::requested) {
    // The event's own name_taken check is used when it has one, otherwise the shell's default.
    indirme_yolu(olay.destination, olay.name_taken ? olay.name_taken : shell::download_name_taken);
    indirme_hedefleri->kaydet(olay.url, olay.destination);
    return true;
  }
  std::optional<fs::path> kayit = indirme_hedefleri->al(olay.url);
  // The record is always taken out first, so it does not linger even when the event's own path
  // wins.
  std::optional<fs::path> yol = olay.path ? olay.path : std::move(kayit);
  indirme_bildir(pencere, std::move(yol), olay.success);
  return true;
}

void indirme_yolu(fs::path &hedef, const shell::DownloadNameTaken &var_mi) {
  // 1. Folder and name.
  if (!hedef.has_parent_path() || !hedef.has_filename())
    return;
  const fs::path klasor = hedef.parent_path();
  const std::string ad = hedef.filename().string();
  bool gecerli = false;
  // A name that is not valid UTF-8 is left as it is.
  utf8_onarilmis(ad, &gecerli);
  if (!gecerli)
    return;

  // 2. Stem and ending at the first dot.
  const std::size_t ilk_nokta = ad.find('.');
  const std::string_view govde = std::string_view(ad).substr(0, ilk_nokta);
  const std::string_view uzanti =
      ilk_nokta == std::string::npos ? std::string_view{} : std::string_view(ad).substr(ilk_nokta);

  // 3-4. The number in the last " (…)" that ends the stem.
  const std::size_t parantez = govde.rfind(" (");
  // The size test needs at least one character between the parentheses. For "a (2)", parantez is 1
  // and the size is 5, so rakamlar is the single "2".
  if (parantez == std::string_view::npos || !govde.ends_with(')') || govde.size() < parantez + 4)
    return;
  const std::string_view rakamlar = govde.substr(parantez + 2, govde.size() - parantez - 3);
  const std::optional<std::uint32_t> sayi = sayi_oku(rakamlar);
  if (!sayi || *sayi == 0)
    return;

  // 5-6. Only a name the web view numbered: the plain name and every lower number are taken.
  const std::string_view taban = govde.substr(0, parantez);
  const std::string yalin = std::string(taban) + std::string(uzanti);
  // Example: "rapor (2).tar.gz" proceeds only if it does not exist yet and "rapor.tar.gz" and
  // "rapor (1).tar.gz" both do.
  if (var_mi(hedef) || !var_mi(klasor / yalin))
    return;
  for (std::uint32_t i = 1; i < *sayi; ++i)
    if (!var_mi(klasor / numarali(taban, i, uzanti)))
      return;

  // 7. Stem and ending at the last dot of the plain name.
  const std::size_t son_nokta = yalin.rfind('.');
  std::string_view govde2 = yalin;
  std::string_view uzanti2;
  // A dot at position 0, as in ".profile", counts as part of the stem, so such a name has no
  // ending.
  if (son_nokta != std::string::npos && son_nokta != 0) {
    govde2 = std::string_view(yalin).substr(0, son_nokta);
    uzanti2 = std::string_view(yalin).substr(son_nokta);
  }

  // 8. The first free number in that pattern, shortened to a name the file system takes.
  for (std::uint64_t k = 1;; ++k) {
    fs::path aday = klasor / shell::fitted_download_name(govde2, " (" + std::to_string(k) + ")", uzanti2);
    if (!var_mi(aday)) {
      hedef = std::move(aday);
      return;
    }
  }
}

std::string indirme_bildirim_betigi(const std::optional<fs::path> &yol, bool basarili) {
  std::string metin;
  if (basarili) {
    // The file name is repaired to valid UTF-8 first, since nlohmann's dump throws on invalid
    // UTF-8. Without a path the name part is empty.
    const std::string ad = yol ? utf8_onarilmis(yol->filename().string()) : std::string{};
    metin = "İndirildi: " + ad + " · İndirilenler klasörüne kaydedildi";
  } else {
    metin = "İndirme tamamlanamadı. Yeniden deneyin.";
  }
  std::string json;
  try {
    json = nlohmann::json(metin).dump();
  } catch (const nlohmann::json::exception &) {
    // An empty JSON string keeps the script well formed if quoting fails.
    json = "\"\"";
  }
  // The guard makes the script do nothing when the page has not defined __kovremBildir.
  return "window.__kovremBildir && window.__kovremBildir(" + json + ", " + (basarili ? "true" : "false") +
         ")";
}

void indirme_bildir(shell::Window &pencere, std::optional<fs::path> yol, bool basarili) {
  pencere.eval(indirme_bildirim_betigi(yol, basarili));
}

} // namespace kovrem
