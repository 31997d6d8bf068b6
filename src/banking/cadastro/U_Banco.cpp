// U_Banco.cpp - the bank list: its query over TALVO_FIN.BANCO with the
// bank's own account, the save statements (every column the editor writes,
// the row found by its old code), and the buttons that hand the current row
// to the bank editor.
//
// Columns the editor does not write (the collection settings, the boleto
// numbering, the account) are read for the other screens that share the row
// and left out of the insert and update, so a save never overwrites them.
#include "banking/cadastro/U_Banco.h"

#include "banking/cadastro/Controles.h"
#include "banking/cadastro/U_Banco_Detalhe.h"
#include "core/RotinasBanco.h"
#include "core/forms/ContratoBancos.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace banking {

using namespace platform::vcl;
using platform::db::TDataSet;
using platform::db::TQuery;

// Points to the list only while AbreCadastroBancos is showing it; that function creates the form,
// frees it and sets this back to null.
TF_Banco* F_Banco = nullptr;

namespace {

// Placed as an SQL comment after the first keyword of the select, insert, update and delete; it
// has no effect on what they do.
constexpr const char* kTag = "/*PRG# 3466*/";

// One entry feeds all the generated statements, so a column is added or withdrawn in a single
// place. {"TAXA", true} becomes B.TAXA in the select, TAXA with :TAXA in the insert and TAXA =
// :TAXA in the update, while {"LOCAL_PAGAMENTO", false} appears in the select alone. The name
// doubles as parameter name, so it must match the field name of the list query.
struct Coluna {
  const char* nome;
  bool gravada;  ///< part of the insert and update
};

// The bank record in the order of the list query.
// clang-format off
constexpr Coluna kColunas[] = {
    {"CODIGO_BANCO", true}, {"NOME", true}, {"HOME_PAGE", true}, {"QUANTIDADE_LINHAS", true},
    {"LARGURA", true}, {"IMPRESSAO_OITAVOS", true}, {"LINHA_VALOR", true}, {"LINHA_EXTENSO1", true},
    {"LINHA_EXTENSO2", true}, {"LINHA_NOMINAL", true}, {"LINHA_DATA", true}, {"QUANTIDADE_CHEQUES", true},
    {"COLUNA_VALOR", true}, {"COLUNA_VALOR_CHEQUE2", true}, {"COLUNA_EXTENSO1", true},
    {"COLUNA_EXTENSO1_CHEQUE2", true}, {"COLUNA_EXTENSO2", true}, {"COLUNA_EXTENSO2_CHEQUE2", true},
    {"COLUNA_NOMINAL", true}, {"COLUNA_NOMINAL_CHEQUE2", true}, {"COLUNA_DATA", true},
    {"COLUNA_DATA_CHEQUE2", true}, {"COLUNA_VALOR_CHEQUE3", true}, {"COLUNA_EXTENSO1_CHEQUE3", true},
    {"COLUNA_EXTENSO2_CHEQUE3", true}, {"COLUNA_NOMINAL_CHEQUE3", true}, {"COLUNA_DATA_CHEQUE3", true},
    {"LINHA_ANO", true}, {"COLUNA_ANO", true}, {"COLUNA_ANO_CHEQUE2", true}, {"COLUNA_ANO_CHEQUE3", true},
    {"SEQUENCIAL_CONTA_CORRENTE", false}, {"TAXA", true}, {"ENDERECO", true}, {"CIDADE", true},
    {"CEP", true}, {"SEQUENCIAL_CONTA_GARANTIDA", true}, {"INCIDE_FLUXO", true},
    {"SEQUENCIAL_CONTA_COBRANCA", true}, {"PROCEDURE_IMPRIME_BOLETO", false},
    {"DIGITO_IMPRESSORA_CHEQUE", true}, {"CODIGO_EMPRESA_BANCO", false}, {"DIGITO_EMPRESA_BANCO", false},
    {"POS_ID_TITULO_CODIGO_BARRA", false}, {"TAM_ID_TITULO_CODIGO_BARRA", false},
    {"OBSERVACAO_BOLETO", false}, {"BANCO_CORRESPONDENTE", true}, {"REMESSA_PAGAMENTO_ELETRONICO", true},
    {"RETORNO_PAGAMENTO_ELETRONICO", true}, {"NUMERO_BOLETO", false}, {"TIPO_NUMERACAO_BOLETO", true},
    {"NUMERO_CONTA", false}, {"NOME_CONTA_CORRENTE", false}, {"REMESSA_COBRANCA_ELETRONICA", false},
    {"RETORNO_COBRANCA_ELETRONICA", false}, {"PREFIXO_REMESSA", false}, {"EXTENSAO_REMESSA", false},
    {"PREFIXO_RETORNO", false}, {"EXTENSAO_RETORNO", false}, {"LOCAL_PAGAMENTO", false},
    {"NUMERO_DOCUMENTO_BOLETO", true}, {"PREFIXO_BOLETO", false}, {"COLUNA_VENCIMENTO", true},
    {"LINHA_VENCIMENTO", true}, {"DESCRICAO_VENCIMENTO", true}, {"ANO_QUANTIDADE_CASAS", true},
    {"LEIAUTE_PAGFOR", true}, {"VERSAO_LEIAUTE_ARQUIVO", false}, {"VERSAO_LEIAUTE_LOTE", false},
    {"DENSIDADE_GRAVACAO", false}, {"CODIGO_ISPB", true}, {"VERSAO_LEIAUTE_ARQUIVO_PAGFOR", true},
    {"DENSIDADE_GRAVACAO_PAGFOR", true}, {"NUMERO_INICIAL_REMESSA_PAGFOR", true},
};
// clang-format on

std::string sqlLista() {
  std::string campos;
  for (const Coluna& c : kColunas) {
    if (!campos.empty()) campos += ",\n       ";
    const std::string n = c.nome;
    // Two entries come from the joined account and not from the bank. The account's NOME needs an
    // alias because the bank's NOME is already in the list, and the outer select needs distinct
    // names.
    if (n == "NUMERO_CONTA") campos += "C.NUMERO_CONTA";
    else if (n == "NOME_CONTA_CORRENTE") campos += "C.NOME NOME_CONTA_CORRENTE";
    else campos += "B." + n;
  }
  // The outer join keeps banks that have no account, with both account fields null. Wrapping the
  // query leaves the two marker lines outside it, so a condition or order put there can use result
  // names such as NOME_CONTA_CORRENTE.
  return std::string("SELECT * FROM (\nSELECT ") + kTag + " " + campos +
         "\n  FROM TALVO_FIN.BANCO B, TALVO_FIN.CONTA_CORRENTE C\n"
         " WHERE C.SEQUENCIAL_CONTA_CORRENTE(+) = B.SEQUENCIAL_CONTA_CORRENTE\n"
         " ORDER BY B.CODIGO_BANCO\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */";
}

/// The value written for a column: the first remittance number is never empty.
std::string parametro(const std::string& n) {
  // Other columns get their plain parameter, such as :TAXA. A null first remittance number is
  // stored as 1, on update as well as on insert.
  return n == "NUMERO_INICIAL_REMESSA_PAGFOR" ? "nvl(:NUMERO_INICIAL_REMESSA_PAGFOR,1)" : ":" + n;
}

// Names and values are built in the same pass with the same filter, since the insert pairs them by
// position.
std::string sqlInsert() {
  std::string nomes, valores;
  for (const Coluna& c : kColunas) {
    if (!c.gravada) continue;
    nomes += std::string(nomes.empty() ? "" : ", ") + c.nome;
    valores += (valores.empty() ? "" : ", ") + parametro(c.nome);
  }
  return std::string("INSERT ") + kTag + " INTO TALVO_FIN.BANCO (" + nomes + ")\nVALUES (" + valores + ")";
}

// CODIGO_BANCO is itself among the written columns, so the code can be changed: the SET takes the
// new code and the WHERE finds the row by the one it had before the edit.
std::string sqlUpdate() {
  std::string sets;
  for (const Coluna& c : kColunas) {
    if (!c.gravada) continue;
    sets += std::string(sets.empty() ? "" : ",\n       ") + c.nome + " = " + parametro(c.nome);
  }
  return std::string("UPDATE ") + kTag + " TALVO_FIN.BANCO\n   SET " + sets +
         "\n WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO";
}

}  // namespace

// Owns the data objects that the form's Q_Banco, UPD_Banco and DS_Banco point into, so those
// pointers must not be deleted. banco has to be declared before ds, which takes its address on
// construction and is destroyed ahead of it.
struct TF_Banco::Impl {
  TQuery banco;
  platform::db::TUpdateSQL upd;
  platform::db::TDataSource ds{&banco};
};

TF_Banco::TF_Banco(TComponent* owner) : TF_EntryGrid2(owner), d(std::make_unique<Impl>()) {
  SetName("F_Banco");
  SetCaption("Banco");
  SetBounds(0, 0, 640, 420);
  Q_Banco = &d->banco;
  UPD_Banco = &d->upd;
  DS_Banco = &d->ds;
  Q_Banco->Name = "Q_Banco";
  Q_Banco->DatabaseName = "Data_Base";
  Q_Banco->SQL.SetText(sqlLista());
  UPD_Banco->InsertSQL.SetText(sqlInsert());
  UPD_Banco->ModifySQL.SetText(sqlUpdate());
  UPD_Banco->DeleteSQL.SetText(std::string("DELETE ") + kTag +
                               " FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO");
  // The joined select gives no single table to write to, so the update object supplies the
  // statements. With cached updates, edits stay in the dataset until they are applied.
  Q_Banco->UpdateObject = UPD_Banco;
  Q_Banco->SetCachedUpdates(true);

  DBGrid1 = cadastro::CriaControle<TDBGrid>(this, this, "DBGrid1", 0, 40, 640, 380);
  DBGrid1->SetDataSource(DS_Banco);
  // Rows are changed through the editor and not in the grid cells.
  DBGrid1->ReadOnly = true;
  DBGrid1->AddColumn("CODIGO_BANCO", "Código", 60);
  DBGrid1->AddColumn("NOME", "Nome", 300);
  DBGrid1->AddColumn("HOME_PAGE", "Home Page", 240);
  DBGrid1->OnDblClick = [this](TObject* s) { DBGrid1DblClick(s); };
  DBGrid1->OnTitleClick = [this](TColumn* c) { OnCliqueTitulo(c); };
  B_Print->SetEnabled(true);
  MainTable = Q_Banco;
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
TF_Banco::~TF_Banco() = default;

// Creates the editor that the new, change and delete buttons use without a null check, so this
// must run before any of them is clicked.
void TF_Banco::FormCreate(TObject* Sender) {
  TF_EntryGrid2::FormCreate(Sender);
  MainTable = Q_Banco;
  F_Banco_Detalhe = Create<TF_Banco_Detalhe>(this, *this);
}

// The editor holds on to this list, so it goes before the base class cleans up. The check and the
// reset to null make the step harmless when there is no editor.
void TF_Banco::FormDestroy(TObject* Sender) {
  if (F_Banco_Detalhe) {
    F_Banco_Detalhe->Free();
    F_Banco_Detalhe = nullptr;
  }
  TF_EntryGrid2::FormDestroy(Sender);
}

// Has no IsEmpty test, unlike change and delete, because a new record needs no current row.
void TF_Banco::B_NovoClick(TObject* Sender) {
  TF_EntryGrid2::B_NovoClick(Sender);
  F_Banco_Detalhe->NovoRegistro(*Q_Banco);
}

// The base handler runs even on an empty list; only the hand-over to the editor is skipped. The
// editor gets the query itself and works on its current row.
void TF_Banco::B_AlteraClick(TObject* Sender) {
  TF_EntryGrid2::B_AlteraClick(Sender);
  if (Q_Banco->IsEmpty()) return;
  F_Banco_Detalhe->AlteraRegistro(*Q_Banco);
}

void TF_Banco::B_ExcluiClick(TObject* Sender) {
  TF_EntryGrid2::B_ExcluiClick(Sender);
  if (Q_Banco->IsEmpty()) return;
  F_Banco_Detalhe->ExcluiRegistro(*Q_Banco);
}

// Grid is set before the base handler runs, so that it finds this list's grid there.
void TF_Banco::B_PrintClick(TObject* Sender) {
  Grid = DBGrid1;
  TF_EntryGrid2::B_PrintClick(Sender);
}

// Goes through the button, so a double click obeys its enabled state and takes the same path as a
// normal click.
void TF_Banco::DBGrid1DblClick(TObject*) {
  if (B_Altera->Enabled()) B_Altera->Click();
}

// The key is filled as soon as the row is inserted in the dataset, so it is already there when the
// row is saved.
void TF_Banco::Q_ContaAfterInsert(TDataSet& DataSet) {
  DataSet.FieldByName("SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(core::BuscaSequencia("talvo_fin.sq_conta_corrente"));
}

void AbreCadastroBancos() {
  F_Banco = Create<TF_Banco>(Application);
  // Frees the form on leaving the function, also when ShowModal throws, and clears the global so
  // that no dangling pointer remains. It is declared after the creation, so it acts only once the
  // form exists.
  struct Libera {
    ~Libera() {
      if (F_Banco) F_Banco->Free();
      F_Banco = nullptr;
    }
  } libera;
  F_Banco->ShowModal();
}

namespace {
// the other areas' registry buttons open it through its contract
const bool kRegistrado = core::CadastroBancos().Registra([](TComponent*) { AbreCadastroBancos(); });
}  // namespace

}  // namespace banking
