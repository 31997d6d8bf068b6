// MapeamentoComum.h - what the import forms' category mappings share: the
// codes as the DE-PARA tables key them and as the messages and lookups
// write them, the item row being filled, and the DE-PARA lookups by code
// and category.
#pragma once

#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/DataSet.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "xml_import/Triagem.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace xml_import::mapeamento {

/// A query of the mapping on the form's database.
inline void DefineSql(platform::db::TQuery& q, const char* nome, const char* sql) {
  q.Name = nome;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
}

/// A number's whole part as text ("0" when it is not finite), as the messages name codes.
inline std::string Inteiro(double v) { return std::isfinite(v) ? std::to_string(static_cast<long long>(v)) : "0"; }

/// A code as the messages and filters show it: whole numbers without decimals, others as FloatToStr.
inline std::string NumeroSimples(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return platform::FloatToStr(v);
}

/// Three decimals, halves to the even digit (a converted quantity).
inline double TresCasasPar(double v) {
  const int modo = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v * 1000.0) / 1000.0;
  std::fesetround(modo);
  return r;
}

/// Letters a to z upper-cased; any other byte (accents included) kept as read.
inline std::string MaiusculasAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

/// Every occurrence of "-1" removed (what the "DE" fields show).
inline std::string SemMenosUm(std::string s) {
  for (std::size_t p; (p = s.find("-1")) != std::string::npos;) s.erase(p, 2);
  return s;
}

/// The IPI situation as its DE-PARA table keys it: no ".", left-padded with "0" to three characters.
inline std::string IpiTresDigitos(std::string s) {
  std::erase(s, '.');
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return s;
}

/// A lookup's first row: whether there was one, and its columns as values and as their fields' texts.
struct Resposta {
  bool achou = false;
  std::vector<platform::Variant> valores;
  std::vector<std::string> textos;
  /// Column i's value; Null without a row.
  platform::Variant valor(int i) const { return achou ? valores[i] : platform::Variant::Null(); }
  /// Column i as its field's text; "" without a row.
  const std::string& texto(int i) const {
    static const std::string vazio;
    return achou ? textos[i] : vazio;
  }
  /// Column i as a number; 0 without a row or for a null value.
  double numero(int i) const { return achou && !valores[i].IsClear() ? valores[i].AsFloat() : 0; }
};

/// While one lives, a lookup answered through Responde is not sent again for the same query and the same bound
/// values: only for a span that reads one snapshot and writes nothing those lookups read (the category exit's
/// mapping, under its read transaction). Spans nest; the innermost answers.
class MemoLeitura {
 public:
  MemoLeitura() : m_anterior(atual()) { atual() = this; }
  ~MemoLeitura() { atual() = m_anterior; }
  MemoLeitura(const MemoLeitura&) = delete;
  MemoLeitura& operator=(const MemoLeitura&) = delete;
  static MemoLeitura* Atual() { return atual(); }
  /// Every answer dropped (a query of the memo is freed, another may take its address).
  void Esquece() { m_respostas.clear(); }
  /// The answer kept for the key, made by `abre` the first time.
  template <class F>
  const Resposta& Busca(const std::string& chave, F&& abre) {
    auto [it, novo] = m_respostas.try_emplace(chave);
    if (novo) {
      try {
        it->second = abre();
      } catch (...) {
        m_respostas.erase(it);
        throw;
      }
    }
    return it->second;
  }

 private:
  static MemoLeitura*& atual() {
    static MemoLeitura* m = nullptr;
    return m;
  }
  MemoLeitura* m_anterior;
  std::unordered_map<std::string, Resposta> m_respostas;
};

/// q opened with the values bound to it and its first row taken (q stays open); within a MemoLeitura the same
/// query with the same values is answered from the first time.
inline Resposta Responde(platform::db::TQuery& q) {
  auto abre = [&q] {
    q.Close();
    q.Open();
    Resposta r;
    r.achou = !q.IsEmpty();
    if (r.achou) {
      const int n = q.FieldCount();
      r.valores.reserve(n);
      r.textos.reserve(n);
      for (int i = 0; i < n; ++i) {
        r.valores.push_back(q.Fields(i).Value());
        r.textos.push_back(q.Fields(i).AsString());
      }
    }
    return r;
  };
  MemoLeitura* memo = MemoLeitura::Atual();
  if (!memo) return abre();
  // the query's address and every bound value with its type
  const platform::db::TQuery* endereco = &q;
  std::string chave(reinterpret_cast<const char*>(&endereco), sizeof endereco);
  platform::db::TParams& ps = q.Params();
  for (int i = 0; i < ps.Count(); ++i) {
    const platform::Variant& v = ps[i].Value();
    chave += static_cast<char>('0' + static_cast<int>(v.Type()));
    if (v.Type() == platform::VarType::Double) {
      const double d = v.AsFloat();
      chave.append(reinterpret_cast<const char*>(&d), sizeof d);
    } else if (!v.IsClear()) {
      const std::string t = v.AsString();
      chave += std::to_string(t.size());
      chave += ':';
      chave += t;
    }
  }
  return memo->Busca(chave, abre);
}

/// A DE-PARA lookup for the code `de` under the category (answered from a MemoLeitura when one lives).
inline Resposta DePara(platform::db::TQuery& q, const char* parametro, const std::string& de, double categoria) {
  q.Close();
  // the parameters read once: every ParamByName of the query checks its text again
  platform::db::TParams& ps = q.Params();
  ps.ParamByName(parametro).SetAsString(de);
  ps.ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(categoria);
  return Responde(q);
}

/// The item table's fields by their names' texts (the table's fields live as long as it is open). The names are
/// literals: a name's address is its key, found by open addressing in a step or two.
class Campos {
 public:
  /// The slot of the name (nullptr until set).
  platform::db::TField*& operator[](const char* nome) {
    if (2 * (m_usados + 1) > m_chaves.size()) cresce();
    const std::size_t i = posicao(nome);
    if (!m_chaves[i]) {
      m_chaves[i] = nome;
      ++m_usados;
    }
    return m_campos[i];
  }

 private:
  std::size_t posicao(const char* nome) const {
    const std::size_t mascara = m_chaves.size() - 1;
    std::size_t i = (reinterpret_cast<std::uintptr_t>(nome) >> 3) * 0x9E3779B97F4A7C15ull >> 40 & mascara;
    while (m_chaves[i] && m_chaves[i] != nome) i = (i + 1) & mascara;
    return i;
  }
  void cresce() {
    std::vector<const char*> chaves = std::move(m_chaves);
    std::vector<platform::db::TField*> campos = std::move(m_campos);
    m_chaves.assign(chaves.empty() ? 64 : 2 * chaves.size(), nullptr);
    m_campos.assign(m_chaves.size(), nullptr);
    for (std::size_t k = 0; k < chaves.size(); ++k)
      if (chaves[k]) {
        const std::size_t i = posicao(chaves[k]);
        m_chaves[i] = chaves[k];
        m_campos[i] = campos[k];
      }
  }
  std::vector<const char*> m_chaves;
  std::vector<platform::db::TField*> m_campos;
  std::size_t m_usados = 0;
};

/// The item row being filled and the values the mapping converts into it.
struct Linha {
  platform::db::TRxMemoryData& t;
  const std::string& chave;
  Campos& campos;
  platform::db::TField& f(const char* campo) {
    platform::db::TField*& c = campos[campo];
    if (!c) c = &t.FieldByName(campo);
    return *c;
  }
  void texto(const char* campo, const std::string& v) { f(campo).SetAsString(v); }
  void numero(const char* campo, double v) { f(campo).SetAsFloat(v); }
  double valor(const char* campo) {
    const platform::Variant v = f(campo).Value();
    return v.IsClear() ? 0 : v.AsFloat();
  }
  /// A document number: a text that does not convert (empty included) names its element.
  double doDocumento(const std::string& v, const std::string& elemento) {
    std::optional<double> n = NumeroXML(v);
    if (!n) throw EImportacaoXML(MensagemErroImportacao("valor inválido em " + elemento + ": \"" + v + "\"", chave));
    return *n;
  }
  /// The same, the element's path `base` + `folha` put together only for the message.
  double doDocumento(const std::string& v, const std::string& base, const char* folha) {
    std::optional<double> n = NumeroXML(v);
    if (!n) return doDocumento(v, base + folha);
    return *n;
  }
  /// A working text: empty leaves the field unchanged.
  void deTexto(const char* campo, const std::string& v, const std::string& elemento) {
    if (!v.empty()) numero(campo, doDocumento(v, elemento));
  }
  void deTexto(const char* campo, const std::string& v, const std::string& base, const char* folha) {
    if (!v.empty()) numero(campo, doDocumento(v, base, folha));
  }
  void nulo(const char* campo) { f(campo).Clear(); }
};

}  // namespace xml_import::mapeamento
