// NumeraNotaEntrada.cpp - the numbering step of pre-printed forms.
//
// Steps, all on the connection "Data_Base" under one transaction guard:
//
//   1. reprint (USO_INTERNO not null): return NOTA_ENTRADA, nothing runs
//   2. LOCK TABLE talvo_mat.nota_saida_sequencia (held to the end)
//   3. Max(sequencia_nota) + 1 of the company; no row: refused
//   4. a number of more than six digits ending in 000000 takes one more
//   5. the list row: nota_entrada := number, posted (cache only)
//   6. the block: table rows of the company, invoice, stock movements
//   7. commit; the list's cached updates committed (its cache emptied)
//
// Any failure from 2 on rolls back, cancels the list's cached updates and
// raises again. Another workstation numbering holds the writer lock: the
// step waits for it up to the connection's busy time, then says so. The guard nests as a savepoint in a transaction the caller
// has open, so the step never commits the caller's unfinished work; the
// table lock is then held until the caller ends it.
#include "print_layouts/NumeraNotaEntrada.h"

#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>

namespace print_layouts {

using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

std::string comMarca(std::string_view marca) { return marca.empty() ? std::string(" ") : " " + std::string(marca) + " "; }

double numero(const TDataSet& q, const char* campo) { return q.FieldByName(campo).AsFloat(); }

/// The engine's "resource busy": the lock stayed with another connection past the busy time.
bool travaOcupada(const std::exception& e) { return std::string_view(e.what()).find("ORA-00054") != std::string_view::npos; }

/// A number whose decimal text is longer than six digits and whose last six are zeros takes one more.
double saltaZeros(double n) {
  const auto inteiro = static_cast<std::int64_t>(std::llround(n));
  if (inteiro >= 1000000 && inteiro % 1000000 == 0) return n + 1;
  return n;
}

}  // namespace

std::string SqlProximaNota(std::string_view marca) {
  return "Select" + comMarca(marca) + "Max(sequencia_nota) + 1 proxima_nota\n"
         "  from talvo_mat.nota_saida_sequencia \n"
         " where codigo_empresa = :empresa \n";
}

std::string SqlNumeracao(std::string_view marca, bool comPropriedade) {
  std::string s = " BEGIN  \n";
  s += " UPDATE" + comMarca(marca) + "TALVO_MAT.NOTA_SAIDA_SEQUENCIA \n";
  s += "    SET SEQUENCIA_NOTA = :nota     \n";
  s += "  WHERE CODIGO_EMPRESA = :empresa; \n";
  s += " UPDATE TALVO_MAT.NOTA_ENTRADA \n";
  s += "    SET USO_INTERNO  = 'I',  \n";
  s += comPropriedade ? "        NOTA_ENTRADA = :nota,  \n        ID_PROPRIEDADE_RURAL = :id_propriedade_rural \n"
                      : "        NOTA_ENTRADA = :nota   \n";
  s += "  WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada; \n";
  s += " UPDATE TALVO_MAT.CONTA_CORRENTE_ESTOQUE \n";
  s += "    SET DOCUMENTO = :documento \n";
  s += "  WHERE SEQUENCIAL_MATERIAL IN ( SELECT SEQUENCIAL_MATERIAL FROM TALVO_MAT.ITEM_ENTRADA WHERE "
       "SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada); \n";
  s += " END;          \n";
  return s;
}

TDataSet* ListaDoOwner(platform::vcl::TComponent* Owner) {
  auto* lista = dynamic_cast<entry_invoice::TF_Nota_Entrada_Novo*>(Owner);
  return lista ? lista->Q_Nota_Entrada : nullptr;
}

double NumeraNotaEntrada(platform::vcl::TComponent* Owner, TDataSet& Cabecalho, std::optional<double> Propriedade,
                         std::string_view Marca) {
  return NumeraNotaEntrada(ListaDoOwner(Owner), Cabecalho, Propriedade, Marca);
}

double NumeraNotaEntrada(TDataSet* Lista, TDataSet& Cabecalho, std::optional<double> Propriedade,
                         std::string_view Marca) {
  if (!Cabecalho.FieldByName("USO_INTERNO").IsNull()) return numero(Cabecalho, "NOTA_ENTRADA");

  const double empresa = numero(Cabecalho, "CODIGO_EMPRESA");
  const double sequencial = numero(Cabecalho, "SEQUENCIAL_NOTA_ENTRADA");
  platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::Exception("Banco de dados \"Data_Base\" não encontrado.");
  try {
    platform::db::TransactionGuard tx(*db);
    {
      TQuery trava;
      trava.DatabaseName = "Data_Base";
      trava.SQL.SetText("Begin \nlock table talvo_mat.nota_saida_sequencia in exclusive mode; \nEnd; \n");
      trava.ExecSQL();
    }
    double nota = 0;
    {
      TQuery proxima;
      proxima.DatabaseName = "Data_Base";
      proxima.SQL.SetText(SqlProximaNota(Marca));
      proxima.ParamByName("empresa").SetAsFloat(empresa);
      proxima.Open();
      // Without a row of the company every invoice would be numbered 0 and count as printed.
      if (proxima.Eof() || proxima.FieldByName("proxima_nota").IsNull())
        throw platform::Exception("Não há numeração de formulário cadastrada para a empresa " +
                                  platform::FloatToStr(empresa) + ": a nota não foi numerada nem impressa.");
      nota = saltaZeros(proxima.FieldByName("proxima_nota").AsFloat());
    }
    if (Lista) {
      if (Lista->State() != platform::db::TDataSetState::dsEdit &&
          Lista->State() != platform::db::TDataSetState::dsInsert)
        Lista->Edit();
      Lista->FieldByName("nota_entrada").SetAsFloat(nota);
      Lista->Post();  // as every post of a header: its BeforePost checks it
    }
    {
      TQuery bloco;
      bloco.DatabaseName = "Data_Base";
      bloco.SQL.SetText(SqlNumeracao(Marca, Propriedade.has_value()));
      bloco.ParamByName("nota").SetAsFloat(nota);
      bloco.ParamByName("empresa").SetAsFloat(empresa);
      bloco.ParamByName("sequencial_nota_entrada").SetAsFloat(sequencial);
      bloco.ParamByName("documento").SetAsFloat(nota);
      if (Propriedade) bloco.ParamByName("id_propriedade_rural").SetAsFloat(*Propriedade);
      bloco.ExecSQL();
    }
    tx.Commit();
    if (Lista) Lista->CommitUpdates();
    return nota;
  } catch (...) {
    if (Lista) {
      if (Lista->State() == platform::db::TDataSetState::dsEdit ||
          Lista->State() == platform::db::TDataSetState::dsInsert)
        Lista->Cancel();
      Lista->CancelUpdates();
    }
    try {
      throw;
    } catch (const std::exception& e) {
      if (travaOcupada(e))
        throw platform::Exception("A numeração de formulários está em uso por outra estação há mais tempo que o "
                                  "permitido: a nota não foi numerada nem impressa. Tente imprimir de novo.");
    }
    throw;
  }
}

}  // namespace print_layouts
