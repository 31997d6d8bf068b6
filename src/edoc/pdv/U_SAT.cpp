// U_SAT.cpp - the CF-e SAT companion's text rules.
#include "edoc/pdv/U_SAT.h"

#include "core/RotinasBanco.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"

#include <cctype>
#include <string_view>

namespace edoc {

namespace {

// Each letter of the first text becomes the one at the same place of the second (both UTF-8).
constexpr std::string_view kDe = "áçéíóúàèìòùâêîôûãõËÜÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜºª";
constexpr std::string_view kPara = "aceiouaeiouaeiouaoeuACEIOUAEIOUAEIOUAOEU..";

/// The UTF-8 sequence at i (one byte for anything else).
std::size_t tamanho(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return i + n <= s.size() ? n : 1;
}

}  // namespace

std::string TF_SAT::ReplaceCaracteres(const std::string& value) {
  std::string r;
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t n = tamanho(value, i);
    const std::string_view letra(value.data() + i, n);
    bool trocou = false;
    if (n > 1) {
      std::size_t k = 0;
      for (std::size_t j = 0; j < kDe.size(); j += tamanho(kDe, j), ++k)
        if (kDe.substr(j, tamanho(kDe, j)) == letra) {
          r += kPara[k];
          trocou = true;
          break;
        }
    }
    if (!trocou) r.append(letra);
    i += n;
  }
  return r;
}

void TF_SAT::GerarTags(std::vector<std::string>& arquivo, platform::db::TDataSet& Q_Tags) {
  for (int i = 0; i < Q_Tags.FieldCount(); ++i) {
    platform::db::TField& f = Q_Tags.Fields(i);
    if (platform::UpperCase(f.FieldName()) == "FIM") break;
    if (f.IsNull()) continue;
    arquivo.push_back(f.FieldName() + "=" + platform::Trim(core::UneLinhas(ReplaceCaracteres(f.AsString()))));
  }
}

}  // namespace edoc
