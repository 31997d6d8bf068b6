// ArquivoTeste.h - what the bank-file tests build their files from: lines
// laid out from a table of positions and values, a temporary folder, and two
// titles with everything a remittance writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "banking/BancoBase.h"
#include "banking/blCobranca.h"
#include "banking/blCobrancaArquivos.h"
#include "platform/Currency.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/os/Paths.h"

namespace banking::teste {

/// A value at its 1-based position.
struct Campo {
  std::size_t de;
  std::string_view valor;
};
using Campos = std::vector<Campo>;

inline Campos operator+(Campos a, const Campos& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/// A line of `tamanho` blanks with each value at its position. A value that
/// overlaps another or passes the end fails the test.
inline std::string Linha(std::size_t tamanho, const Campos& campos) {
  std::string linha(tamanho, ' ');
  std::vector<bool> usado(tamanho, false);
  for (const Campo& c : campos) {
    if (c.de < 1 || c.de - 1 + c.valor.size() > tamanho) {
      ADD_FAILURE() << "campo em " << c.de << " passa do fim: " << c.valor;
      continue;
    }
    for (std::size_t k = 0; k < c.valor.size(); ++k) {
      if (usado[c.de - 1 + k]) ADD_FAILURE() << "campo em " << c.de << " sobrepõe outro";
      usado[c.de - 1 + k] = true;
      linha[c.de - 1 + k] = c.valor[k];
    }
  }
  return linha;
}

/// Characters de..ate (1-based, inclusive) of a line.
inline std::string Trecho(const std::string& linha, std::size_t de, std::size_t ate) {
  return linha.substr(de - 1, ate - de + 1);
}

/// A folder of its own under the temporary folder, removed with the object.
class PastaTemporaria {
 public:
  PastaTemporaria() {
    std::string modelo = platform::os::JoinPath(platform::os::TempDir(), "cnab_XXXXXX");
    if (::mkdtemp(modelo.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    m_dir = modelo;
  }
  ~PastaTemporaria() { std::filesystem::remove_all(m_dir); }
  std::string Arquivo(const char* nome) const { return (m_dir / nome).string(); }
  std::size_t Arquivos() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(m_dir), {}));
  }

 private:
  std::filesystem::path m_dir;
};

inline std::string LeArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void GravaArquivo(const std::string& caminho, const std::string& texto) {
  std::ofstream(caminho, std::ios::binary) << texto;
}

/// The lines joined as the files hold them.
inline std::string Texto(const std::vector<std::string>& linhas) {
  std::string s;
  for (const std::string& l : linhas) s += l + "\r\n";
  return s;
}

/// The payee of both titles: a company, agency 1234-7, account 12345-6,
/// payee code 123456.
inline void Cedente(TblTitulo& t, std::string_view banco) {
  RegistraClassesBanco();
  TblCedente& c = t.Cedente;
  c.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
  c.NumeroCPFCGC = "12345678000195";
  c.Nome = "Agro Indústria Talvo Ltda";
  c.CodigoCedente = "123456";
  c.DigitoCodigoCedente = "0";
  c.ContaBancaria.Banco.SetCodigo(banco);
  c.ContaBancaria.CodigoAgencia = "1234";
  c.ContaBancaria.DigitoAgencia = "7";
  c.ContaBancaria.NumeroConta = "12345";
  c.ContaBancaria.DigitoConta = "6";
}

/// A person payer in São Paulo: R$ 1.234,50 due 10/03/2025, interest
/// 0,41 a day from 11/03, discount 10,00 up to 05/03, protest on 20/03,
/// two instruction lines.
inline TblTitulo TituloA(std::string_view banco) {
  TblTitulo t;
  Cedente(t, banco);
  t.TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
  t.SeuNumero = "NF123/1";
  t.NossoNumero = "12345678";
  t.Carteira = "109";
  t.NumeroDocumento = "123/1";
  t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
  t.AceiteDocumento = TAceiteDocumento::adNao;
  t.EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
  t.DataDocumento = platform::EncodeDate(2024, 12, 20);
  t.DataVencimento = platform::EncodeDate(2025, 3, 10);
  t.ValorDocumento = platform::Currency::FromRaw(12345000);
  t.ValorMoraJuros = platform::Currency::FromRaw(4100);
  t.DataMoraJuros = platform::EncodeDate(2025, 3, 11);
  t.ValorDesconto = platform::Currency::FromInt(10);
  t.DataDesconto = platform::EncodeDate(2025, 3, 5);
  t.DataProtesto = platform::EncodeDate(2025, 3, 20);
  t.Instrucoes.Add("Juros de 1% ao dia");
  t.Instrucoes.Add("Protestar em 10 dias");
  TblPessoa& s = t.Sacado;
  s.TipoInscricao = TTipoInscricao::tiPessoaFisica;
  s.NumeroCPFCGC = "12345678901";
  s.Nome = "José da Silva";
  s.Endereco.Rua = "Rua das Flores";
  s.Endereco.Numero = "100";
  s.Endereco.Complemento = "ap 12";
  s.Endereco.Bairro = "Centro";
  s.Endereco.CEP = "01310100";
  s.Endereco.Cidade = "São Paulo";
  s.Endereco.Estado = "SP";
  return t;
}

/// An "other" payer in the country: a write-off order, R$ 1.234,5650 (an
/// exact half cent) due 10/04/2025, IOF 1,50, abatement 20,00, protest on
/// the due date, write-off 120 days after it, no interest or discount.
inline TblTitulo TituloB(std::string_view banco) {
  TblTitulo t;
  Cedente(t, banco);
  t.TipoOcorrencia = TTipoOcorrencia::toRemessaBaixar;
  t.SeuNumero = "NF124/2";
  t.NossoNumero = "87654321";
  t.Carteira = "109";
  t.NumeroDocumento = "124/2";
  t.EspecieDocumento = TEspecieDocumento::edNotaPromissoriaRural;
  t.AceiteDocumento = TAceiteDocumento::adSim;
  t.EmissaoBoleto = TEmissaoBoleto::ebBancoEmite;
  t.DataDocumento = platform::EncodeDate(2025, 3, 1);
  t.DataVencimento = platform::EncodeDate(2025, 4, 10);
  t.ValorDocumento = platform::Currency::FromRaw(12345650);
  t.ValorIOF = platform::Currency::FromRaw(15000);
  t.ValorAbatimento = platform::Currency::FromInt(20);
  t.DataProtesto = t.DataVencimento;
  t.DataBaixa = t.DataVencimento + 120;
  TblPessoa& s = t.Sacado;
  s.TipoInscricao = TTipoInscricao::tiOutro;
  s.Nome = "Cooperativa Agrícola de Exemplo do Vale";
  s.Endereco.Rua = "Estrada Municipal";
  s.Endereco.Numero = "km 5";
  s.Endereco.Bairro = "Zona Rural de Santa Cruz";
  s.Endereco.CEP = "8570000";
  s.Endereco.Cidade = "Cascavel";
  s.Endereco.Estado = "pr";
  return t;
}

/// A collection of titles A and B of one bank, file 42 of 14/03/2025 10:30:15.
inline void PreencheCobranca(TblCobranca& c, std::string_view banco) {
  c.NumeroArquivo = 42;
  c.DataArquivo = platform::EncodeDate(2025, 3, 14) + platform::EncodeTime(10, 30, 15, 0);
  c.Titulos.Add(TituloA(banco));
  c.Titulos.Add(TituloB(banco));
}

}  // namespace banking::teste
