// U_Titulo_Pagar_Detalhe_Modalidade_Lancamento.cpp - the fixed launch-form
// lists of nine bank tabs (Bradesco PagFor, HSBC, Banco do Brasil, Real,
// Unibanco, Citibank, Itaú, Santander, Bradesco CNAB 240): the position of
// the chosen item writes MODALIDADE_PAGAMENTO and the item's columns, first
// match only, between the bank's preamble and tail; then the field rules.
// PagFor and HSBC arrange their own sub-tabs. Each list is a table below; an
// item's columns are rows of what it writes.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_p.h"

#include "core/forms/CriaControle.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBTimeEdit.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <initializer_list>
#include <string>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using namespace detalhe;
using namespace modalidade;

namespace {

/// A column an item writes: kNulo clears it, "" writes the empty text; `insercao` only on a new row.
constexpr const char* kNulo = nullptr;
struct Poe {
  const char* coluna;
  const char* valor;
  // False by default, so a row without this flag is written on new and existing rows alike; with
  // it, reopening an old title and choosing the same form leaves the stored value alone.
  bool insercao = false;
};

/// What an item does besides its columns.
enum Extra : unsigned {
  Contribuinte = 1u << 0,  ///< clear the contributor
  Conta = 1u << 1,         ///< clear the account
  Dados = 1u << 2,         ///< clear the bank data
  // Handled in lancaFixo, after the item's columns are written; aplica itself acts on the three
  // clearing flags and ignores the others.
  ChaveFornecedor = 1u << 3,  ///< PIX transfer: the supplier's key into the empty key columns
  PixAtiva = 1u << 4,      ///< the PIX sub-tab made active
  Transferencia = 1u << 5,  ///< Santander: a transfer mode (no note warning)
  Fgts98 = 1u << 6,        ///< Real bills on insert: service type "98" unless PAGAMENTO_FGTS is 1
  Santander33 = 1u << 7,   ///< Santander credit: the favoured account moved to bank 33
};

// One launch form of a combo. The poe list refers to an array that lives as long as the object it
// initialises, which suits these namespace-scope tables; an Item copied out of a temporary would
// keep a dangling list.
struct Item {
  const char* texto;
  const char* codigo;
  // An OR of Extra bits, 0 when the item does nothing beyond its code and its columns.
  unsigned extras;
  std::initializer_list<Poe> poe;
};

constexpr const char* kFinalidade = "FINALIDADE_DOC";

// clang-format off
const Item kBB[] = {
    {"Crédito em Conta Corrente", "01", Contribuinte, {{"CODIGO_BANCO_FORNECEDOR", "1"}}},
    {"Crédito Administrativo", "02", Contribuinte, {{"CONTA_CORRENTE_FORNECEDOR", ""}, {"DIGITO_CONTA_FORNECEDOR", ""}}},
    {"DOC/TED - Documento de Crédito", "03", Contribuinte, {}},
    {"Cartão Salário", "04", Contribuinte, {{kFinalidade, "30"}}},
    {"Crédito em Conta Poupança", "05", 0, {{kFinalidade, "20", true}}},
    {"OP à disposição", "10", Dados, {}},
    {"Liquidação de Títulos do próprio Banco", "30", 0, {{kFinalidade, "98", true}}},
    {"Pagamento de Títulos de outros Bancos", "31", 0, {{kFinalidade, "98", true}}},
    {"Pagamento de Contas e Tributos com Código de Barras", "11", 0, {{kFinalidade, "98", true}}},
    {"Tributo - DARF Normal", "16", 0, {{kFinalidade, "98", true}}},
    {"Tributo - GPS (Guia da Previdência Social)", "17", 0, {{kFinalidade, "98", true}}},
    {"Tributo - DARF Simples", "18", 0, {{kFinalidade, "98", true}, {"CODIGO_RECEITA_TRIBUTO", "6106", true},
                                          {"VALOR_RECEITA_BRUTA_ACUMULADA", "0", true}}},
    {"Tributo - DARJ", "21", 0, {{kFinalidade, "98", true}}},
    {"Tributo - GARE-SP ICMS", "22", 0, {{kFinalidade, "98", true}}},
    {"Tributo - GARE-SP DR", "23", 0, {{kFinalidade, "98", true}}},
    {"Tributo - GARE-SP ITCMD", "24", 0, {{kFinalidade, "98", true}}},
};

// The order of the rows is part of the logic: the tail of lancaFixo tests positions 5 to 14, DARF
// Normal through DPVAT, to blank the favoured party. A row inserted or moved here needs that range
// adjusted too.
const Item kReal[] = {
    {"Crédito em Conta Corrente", "01", Contribuinte, {{"CODIGO_BANCO_FORNECEDOR", "356"}}},
    {"Cheque Pagamento / Administrativo", "02", Contribuinte, {{"CONTA_CORRENTE_FORNECEDOR", ""}, {"DIGITO_CONTA_FORNECEDOR", ""}}},
    {"DOC / TED", "03", Contribuinte, {}},
    {"Recibo (OP à Disposição)", "10", Contribuinte, {{"CODIGO_BANCO_FORNECEDOR", "356"}, {"CONTA_CORRENTE_FORNECEDOR", ""},
                                                      {"DIGITO_CONTA_FORNECEDOR", ""}}},
    {"Pagamento de Contas e Tributos com Código de Barras", "11", Fgts98, {{kFinalidade, "22", true}}},
    {"Tributo - DARF Normal", "16", 0, {{kFinalidade, "22", true}}},
    {"Tributo - GPS (Guia da Previdência Social)", "17", 0, {{kFinalidade, "22", true}}},
    {"Tributo - DARF Simples", "18", 0, {{kFinalidade, "22", true}, {"CODIGO_RECEITA_TRIBUTO", "6106", true},
                                          {"VALOR_RECEITA_BRUTA_ACUMULADA", "0", true}}},
    {"Pagamento com Autenticação", "20", 0, {}},
    {"Tributo - GARE SP ICMS", "22", 0, {{kFinalidade, "22", true}}},
    {"Tributo - GARE SP DR", "23", 0, {{kFinalidade, "22", true}}},
    {"Tributo - GARE SP ITCMD", "24", 0, {{kFinalidade, "22", true}}},
    {"Tributo - IPVA SP", "25", 0, {{kFinalidade, "22", true}}},
    {"Tributo - Licenciamento SP", "26", 0, {{kFinalidade, "22"}}},
    {"Tributo - DPVAT SP", "27", 0, {{kFinalidade, "22"}, {"NUMERO_PARCELA_NOTIFICACAO", "5"}}},
    {"Liquidação de Títulos do Próprio Banco", "30", 0, {{kFinalidade, "98"}}},
    {"Pagamento de Títulos de Outros Bancos", "31", Contribuinte, {{kFinalidade, "98"}}},
    {"TED - Outra Titularidade", "41", Contribuinte, {}},
    {"TED - Mesma Titularidade", "43", Contribuinte, {}},
};

// Position and code are unrelated here: position 4 writes "30" while position 6 writes "05". The
// three tax rows write TIPO_CONTRIBUINTE themselves and the other six ask for the contributor to
// be cleared.
const Item kUnibanco[] = {
    {"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01", Contribuinte, {{kFinalidade, "2", true}}},
    {"Crédito em Conta Corrente do Unibanco", "02", Contribuinte, {{kFinalidade, "2", true}, {"CODIGO_COMPENSACAO", "5", true},
                                                                     {"CODIGO_BANCO_FORNECEDOR", "409"}}},
    {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03", Contribuinte,
     {{kFinalidade, ""}, {"CODIGO_BANCO_FORNECEDOR", "409"}}},
    {"Ordem Pagamento/Cheque Administrativo", "04", Contribuinte, {{"CODIGO_BANCO_FORNECEDOR", "409"}, {kFinalidade, "7", true}}},
    {"Liquidação de Títulos do Próprio Banco", "30", Contribuinte, {}},
    {"Pagamento de Títulos de Outros Bancos", "31", Contribuinte, {{kFinalidade, "9"}}},
    {"Tributo - DARF Simples", "05", 0, {{"TIPO_CONTRIBUINTE", "1"}, {kFinalidade, "6"}, {"CODIGO_RECEITA_TRIBUTO", "6106", true}}},
    {"Tributo - DARF Normal", "06", 0, {{"TIPO_CONTRIBUINTE", "1"}, {kFinalidade, "6"}}},
    {"Tributo - GPS (Guia da Previdência Social)", "07", 0, {{"TIPO_CONTRIBUINTE", "1"}, {kFinalidade, "6"}}},
};

// Codes have three characters in this list. The administrative cheque is the one row that leaves
// CODIGO_FILIAL as it stands; the other four clear it to null.
const Item kCitibank[] = {
    {"DOC COMPE", "071", 0, {{"CODIGO_FILIAL", kNulo}}},
    {"Transf. de fundos de uma conta Citibank para outra conta Citibank", "072", 0, {{"CODIGO_FILIAL", kNulo}}},
    {"Cheque administrativo", "073", 0, {}},
    {"Pagamento de título bancário (Ficha de Compensação)", "081", 0, {{"CODIGO_FILIAL", kNulo}}},
    {"TED (novo)", "083", 0, {{"CODIGO_FILIAL", kNulo}}},
};

// The two PIX rows must stay at positions 21 and 22, because lancaFixo compares those numbers to
// decide whether the credit sub-tab is shown. Each PIX form clears what belongs to the other: the
// transfer drops the QR code, the QR code drops the key and its type.
const Item kItau[] = {
    {"CRÉDITO EM CONTA CORRENTE NO ITAÚ", "01", 0, {}},
    {"CHEQUE PAGAMENTO/ADMINISTRATIVO", "02", Conta, {}},
    {"DOC \"C\"", "03", 0, {}},
    {"CRÉDITO EM CONTA POUPANÇA NO ITAÚ", "05", 0, {}},
    {"CRÉDITO EM CONTA CORRENTE DE MESMA TITULARIDADE", "06", 0, {}},
    {"DOC \"D\"", "07", 0, {}},
    {"ORDEM DE PAGAMENTO À DISPOSIÇÃO", "10", Conta, {}},
    {"PAGAMENTO DE CONCESSIONÁRIAS", "13", 0, {}},
    {"DARF NORMAL", "16", 0, {}},
    {"GPS - GUIA DA PREVIDÊNCIA SOCIAL", "17", 0, {}},
    {"DARF SIMPLES", "18", 0, {}},
    {"IPTU", "19", 0, {}},
    {"GARE - SP ICMS", "22", 0, {}},
    {"IPVA", "25", 0, {}},
    {"DPVAT", "27", 0, {}},
    {"GR-PR - COM CÓDIGO DE BARRAS", "28", 0, {}},
    {"PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ", "30", 0, {}},
    {"PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "31", 0, {}},
    {"TED - OUTRO TITULAR", "41", 0, {}},
    {"TED - MESMO TITULAR", "43", 0, {}},
    {"CARTÃO SALÁRIO", "60", 0, {}},
    {"PIX TRANSFERÊNCIA", "45", ChaveFornecedor | PixAtiva | Dados, {{"PIX_QRCODE", kNulo}}},
    {"PIX QR-CODE", "47", PixAtiva | Dados, {{"TIPO_CHAVE", kNulo}, {"CHAVE_PIX", kNulo}}},
};

// The first row must remain the account credit: dbFormaLancamentoSantanderChange skips the
// supplier's bank for position 0. Rows without Transferencia are those that raise the note
// warning.
const Item kSantander[] = {
    {"Crédito em Conta Corrente", "01", Transferencia | Santander33, {{"CODIGO_COMPENSACAO", "000"}}},
    {"Transferências para outros bancos (DOC, TED CIP e TED STR)", "03", Transferencia, {{"CODIGO_COMPENSACAO", "700"}}},
    {"Crédito em Conta Poupança", "05", Transferencia, {}},
    {"Ordem de Pagamento/Recibo", "10", Transferencia | Conta, {}},
    {"Pagamento de Contas e Tributos com Código de Barras", "11", 0, {}},
    {"Tributo - DARF Normal", "16", 0, {}},
    {"Tributo - GPS (Guia da Previdência Social)", "17", 0, {}},
    {"Tributo - DARF Simples", "18", 0, {}},
    {"Caixa \"Autenticação\"", "20", Transferencia, {}},
    {"Tributo - GARE SP ICMS", "22", 0, {}},
    {"Tributo - GARE SP DR", "23", 0, {}},
    {"Tributo - GARE SP ITCMD", "24", 0, {}},
    {"Tributo - IPVA SP, RS e MG", "25", 0, {}},
    {"Tributo - LICENCIAMENTO SP, RS e MG", "26", 0, {}},
    {"Tributo - DPVAT SP, RS e MG", "27", 0, {}},
    {"Liquidação de Títulos do Próprio Banco", "30", 0, {}},
    {"Liquidação de Títulos outros Bancos", "31", 0, {}},
    {"Ordem de Crédito por Teleprocessamento - OCT", "35", 0, {}},
};

/// The FEBRABAN CNAB 240 launch forms (and "99"), in the sorted combo's order; most texts end with a tab.
const Item kBradesco240[] = {
    {"Cadastro de favorecidos \t", "99", 0, {}},
    {"Cartão Salário\t", "04", 0, {}},
    {"Cheque Pagamento / Administrativo\t", "02", Conta, {}},
    {"Crédito em Conta Corrente\t", "01", 0, {}},
    {"Crédito em Conta Poupança\t", "05", 0, {}},
    {"Débito em Conta Corrente\t", "50", 0, {}},
    {"Depósito Judicial em Conta Corrente\t", "71", 0, {}},
    {"Depósito Judicial em Poupança\t", "72", 0, {}},
    {"DOC/TED\t", "03", 0, {}},
    {"Extrato de Conta Corrente\t", "40", 0, {}},
    {"Extrato de Conta Investimento\t", "73", 0, {}},
    {"Extrato para Gestão de Caixa\t", "70", 0, {}},
    {"Liquidação de Títulos do Próprio Banco", "30", 0, {}},
    {"OP à Disposição\t", "10", 0, {}},
    {"Pagamento com Autenticação\t", "20", 0, {}},
    {"Pagamento de Contas e Tributos com Código de Barras\t", "11", 0, {}},
    {"Pagamento de Títulos de Outros Bancos", "31", 0, {}},
    {"Pix QR-CODE", "47", PixAtiva | Dados, {{"TIPO_CHAVE", kNulo}, {"CHAVE_PIX", kNulo}}},
    {"Pix Transferência", "45", ChaveFornecedor | PixAtiva | Dados, {{"PIX_QRCODE", kNulo}}},
    {"TED - Mesma Titularidade \t", "43", 0, {}},
    {"TED - Outra Titularidade \t", "41", 0, {}},
    {"TED para Transferência de Conta Investimento\t", "44", 0, {}},
    {"Tributo - DARF Normal\t", "16", 0, {}},
    {"Tributo - DARF Simples\t", "18", 0, {}},
    {"Tributo - DARJ\t", "21", 0, {}},
    {"Tributo - DPVAT\t", "27", 0, {}},
    {"Tributo - GARE-SP DR\t", "23", 0, {}},
    {"Tributo - GARE-SP ICMS\t", "22", 0, {}},
    {"Tributo - GARE-SP ITCMD\t", "24", 0, {}},
    {"Tributo - GPS (Guia da Previdência Social)\t", "17", 0, {}},
    {"Tributo - IPTU - Prefeituras\t", "19", 0, {}},
    {"Tributo - IPVA\t", "25", 0, {}},
    {"Tributo - Licenciamento\t", "26", 0, {}},
};

// The texts run parallel to kCodigosPagFor and to the page table in DBComboBox1Change, so a new
// form needs an entry at the same position in all three.
const char* const kPagFor[] = {"Crédito Conta Corrente", "Cheque OP - Ordem Pagamento", "DOC - Documento Ordem de Crédito",
                               "Crédito Conta Corrente Real Time", "TED CIP", "TED STR",
                               "Título de Terceiro (Boleto Bancário)", "Rastreamento de Titulo (DDA)"};
// Indexed by position, not sorted by code: "Título de Terceiro" at position 6 gives "31" and the
// DDA tracking at position 7 gives "30".
const char* const kCodigosPagFor[] = {"01", "02", "03", "05", "07", "08", "31", "30"};
// Nine texts against eight codes: the last one is a blank choice, whose position 8 is beyond
// kCodigosHSBC, so choosing it writes no modality.
const char* const kHSBC[] = {"Crédito Conta Corrente", "Crédito Administrativo", "DOC - Documento de Crédito",
                             "Crédito em Conta Poupança", "Emissão de Cheque Salário", "Arrecadação de Tributos Federais",
                             "Liquidação de Títulos em Carteira de Cobrança no HSBC",
                             "Liquidação de Títulos em Carteira em outros Bancos", " "};
// Its size is the bound that DBComboBox2Change checks, and the rows of its page table follow the
// same order.
const char* const kCodigosHSBC[] = {"01", "02", "03", "05", "07", "34", "30", "31"};

/// HSBC's service types (FINALIDADE_DOC of its credit sub-tab).
constexpr const char* kServicoHSBC[][2] = {
    {"10", "Pagamento de Dividendos"}, {"15", "Pagamento de Debêntures"}, {"20", "Pagamento de Fornecedores"},
    {"22", "Pagamento de Contas e Tributos"}, {"25", "Pagamento de Honorários"}, {"30", "Pagamento de Salários"},
    {"31", "Pagamento de Pró-Labore"}, {"32", "Pagamento de Comissões"}, {"33", "Pagamento de Bolsa-Auxílio"},
    {"34", "Pagamento de Aluguéis"}, {"35", "Pagamento de Reembolsos"}, {"36", "Pagamento de Prêmios"},
    {"37", "Pagamento de Pensão Alimentícia"}, {"38", "Pagamento de Benefícios"},
    {"40", "Pagamento de Fundos de Investimento"}, {"50", "Pagamento de Sinistros de Seguros"},
    {"60", "Pagamento de Despesas de Viagem"}, {"95", "Pagamento da Guia da Previdência Social"},
    {"39", "Pagamento Aposentadoria/Outras"},
};
// clang-format on

/// The position of the combo's text among its items (the first match), -1 for none.
int posicao(const TDBComboBox& c) {
  // The search goes by the displayed text, not by an item index, and SameText ignores case.
  // Trailing tabs count, so a text without the tab of its Bradesco item is not found.
  const std::string texto = c.Text();
  const platform::TStringList& itens = c.Items();
  for (std::size_t i = 0; i < itens.Count(); ++i)
    if (platform::SameText(itens[i], texto)) return static_cast<int>(i);
  return -1;
}

// The size of the table comes from its type, so the bound follows when rows are added. A position
// of -1 or past the end gives a null pointer, which aplica and the callers take as "no item".
template <std::size_t N>
const Item* item(const Item (&lista)[N], int pos) {
  return pos >= 0 && pos < static_cast<int>(N) ? &lista[pos] : nullptr;
}

// Adds to whatever the combo already holds, in table order. The handlers later use the combo
// position as the table index, so nothing else may be put in these lists before or between the
// items.
void preenche(TDBComboBox& c, const Item* itens, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) c.Items().Add(itens[i].texto);
}

}  // namespace

// ---- the common steps --------------------------------------------------------------------------

namespace {

/// The item's code and columns into the row (nothing for no item).
void aplica(TQuery& m, const Item* it) {
  if (!it) return;
  // Taken once, before the writes, to decide which of the item's columns are reserved for new
  // rows.
  const bool insercao = m.State() == TDataSetState::dsInsert;
  m.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(it->codigo);
  // The clearing steps come before the columns, so that a value the item writes is the last word
  // even if a clearing step touches the same column.
  if (it->extras & Contribuinte) limpaContribuinte(m);
  if (it->extras & Conta) limpaConta(m);
  if (it->extras & Dados) limpaDadosBancarios(m);
  for (const Poe& p : it->poe) {
    // For Banco do Brasil's "DARF Simples", a new row receives service type "98", revenue code
    // "6106" and gross revenue "0"; an existing row gets just the modality "18" and keeps its
    // other values.
    if (p.insercao && !insercao) continue;
    // The pointer is tested, not the text: "" is a real value and stores the empty text, while
    // kNulo makes the column null.
    if (p.valor) m.FieldByName(p.coluna).SetAsString(p.valor);
    else m.FieldByName(p.coluna).Clear();
  }
}

}  // namespace

// Fills the PIX key and its type from the supplier's record, column by column, without touching a
// column that already has content. The row must be open for writing.
void modalidade::ChavePixDoFornecedor(TQuery& m, const Variant& fornecedor) {
  for (const char* c : {"CHAVE_PIX", "TIPO_CHAVE"}) {
    // Null and empty text both count as unfilled; a key typed by the user is therefore kept when
    // the transfer form is chosen again.
    if (!m.FieldByName(c).IsNull() && !m.FieldByName(c).AsString().empty()) continue;
    // A missing supplier code becomes an empty search value instead of a null one.
    const Variant v = core::BuscaValorCampo("TALVO_MAT.Fornecedor", c, "Codigo_Fornecedor", "",
                                            fornecedor.IsClear() ? Variant("") : Variant(fornecedor.AsString()));
    // When the lookup brings nothing, the column receives empty text, which the test above still
    // regards as unfilled, so a later choice of the form searches again.
    m.FieldByName(c).SetAsString(v.IsClear() ? std::string() : v.AsString());
  }
}

// Fills the lists and then connects the handlers. The named controls must already exist, and be
// combos: the cast to a reference throws on any other type.
void TF_Titulo_Pagar_Detalhe_Modalidade::montaLancamentos() {
  auto combo = [this](const char* nome) -> TDBComboBox& { return dynamic_cast<TDBComboBox&>(Controle(nome)); };
  preenche(combo("dbFormaLancamento"), kBB, std::size(kBB));
  preenche(combo("dbFormaLancamentoReal"), kReal, std::size(kReal));
  preenche(combo("dbFormaLancamentoUnb"), kUnibanco, std::size(kUnibanco));
  preenche(combo("dbFormaLancamentoCtb"), kCitibank, std::size(kCitibank));
  preenche(combo("dbFormaLancamentoItau"), kItau, std::size(kItau));
  preenche(combo("dbFormaLancamentoSantander"), kSantander, std::size(kSantander));
  TDBComboBox& bradesco = combo("DBCBFormaLancamentoBradesco");
  // Set before the items go in. kBradesco240 is written in the order this sorting yields, and
  // lancaFixo depends on that match: if the two differed, a chosen text would write the code of
  // another row.
  bradesco.Sorted = true;
  preenche(bradesco, kBradesco240, std::size(kBradesco240));
  for (const char* t : kPagFor) DBComboBox1->Items().Add(t);
  for (const char* t : kHSBC) DBComboBox2->Items().Add(t);
  auto* servico = AdrockDBRadioGroup12;
  // Both lists are emptied together, since the group pairs caption and stored value by index and
  // leftovers in one would shift the other.
  servico->Items().Clear();
  servico->Values.clear();
  for (const auto& s : kServicoHSBC) {
    servico->Items().Add(s[1]);
    // The code is what the column stores and the description is what the user sees; "20" is stored
    // for "Pagamento de Fornecedores".
    servico->Values.push_back(s[0]);
  }
  // The height grows with the table: 19 service types give 24 + 18 * 19 = 366.
  servico->SetHeight(24 + 18 * static_cast<int>(std::size(kServicoHSBC)));
  dtHoraConsultaSaldoDoc->SetName("AdrockDBDateTimeEdit4");

  // The handlers are attached after the lists are filled, so filling cannot set off a write to the
  // row.
  DBComboBox1->OnChange = [this](TObject* s) { DBComboBox1Change(s); };
  DBComboBox2->OnChange = [this](TObject* s) { DBComboBox2Change(s); };
  combo("dbFormaLancamento").OnChange = [this](TObject* s) { dbFormaLancamentoChange(s); };
  // The bank number is all that lancaFixo needs: it picks the combo, the table, the preamble and
  // the tail from it.
  combo("dbFormaLancamentoReal").OnChange = [this](TObject*) { lancaFixo(356); };
  combo("dbFormaLancamentoUnb").OnChange = [this](TObject*) { lancaFixo(409); };
  combo("dbFormaLancamentoCtb").OnChange = [this](TObject*) { lancaFixo(745); };
  combo("dbFormaLancamentoItau").OnChange = [this](TObject*) { lancaFixo(341); };
  combo("dbFormaLancamentoSantander").OnChange = [this](TObject* s) { dbFormaLancamentoSantanderChange(s); };
  bradesco.OnChange = [this](TObject*) { lancaFixo(237); };
}

// ---- Banco do Brasil, Real, Unibanco, Citibank, Itaú, Bradesco CNAB 240 ------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::SetaModalidadeBB() {
  TQuery& m = row();
  // a row only shown (a closed invoice's) is not written
  if (!m.Active() || !editando(m) || valorDe(m.FieldByName("CODIGO_BANCO_MODALIDADE").Value()) != 1) return;
  // From here on the row is known to be in edit or insert and to belong to bank 1, so its columns
  // may be written.
  limpaInss(m);
  // Defaults for a new row, placed before the item so that it can replace them: "Liquidação de
  // Títulos do próprio Banco" turns the "20" into "98". An existing row keeps what it has.
  if (m.State() == TDataSetState::dsInsert) {
    m.FieldByName("TIPO_PESSOA_FAVORECIDO").SetAsString("F");
    m.FieldByName(kFinalidade).SetAsString("20");
  }
  // A text outside the list gives position -1 and no item; the modality then stays as it was,
  // though the INSS data are already cleared.
  aplica(m, item(kBB, posicao(dynamic_cast<TDBComboBox&>(Controle("dbFormaLancamento")))));
}

// Unlike the other banks' handlers, this one does not put the row into edit: SetaModalidadeBB
// leaves a row that is merely shown untouched, and the screen is adjusted in either case.
void TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoChange(TObject*) {
  SetaModalidadeBB();
  AjustaTelaModalidade();
}

// Common path of five banks, in a fixed order: the bank's clearing and new-row defaults, the
// item's columns, the corrections that depend on them, and last the screen. Later steps overwrite
// earlier ones, so the order decides the final values.
void TF_Titulo_Pagar_Detalhe_Modalidade::lancaFixo(int banco) {
  TQuery& m = row();
  if (!m.Active()) return;
  // Choosing a form counts as a change, so a row in browse is put into edit before the first
  // write.
  if (!editando(m)) m.Edit();
  // Read after the possible Edit above; a row just put into edit is not an insertion and receives
  // no defaults.
  const bool insercao = m.State() == TDataSetState::dsInsert;
  auto F = [&](const char* c) -> platform::db::TField& { return m.FieldByName(c); };
  // Writes column and value pairs on a new row and does nothing on an existing one, whose data the
  // user may already have filled in.
  auto insere = [&](std::initializer_list<std::pair<const char*, const char*>> v) {
    if (!insercao) return;
    for (auto [c, x] : v) F(c).SetAsString(x);
  };
  // Any number other than the four tested ends at Bradesco's combo, in agreement with the default
  // branch of the switch below.
  const char* nome = banco == 356   ? "dbFormaLancamentoReal"
                     : banco == 409 ? "dbFormaLancamentoUnb"
                     : banco == 745 ? "dbFormaLancamentoCtb"
                     : banco == 341 ? "dbFormaLancamentoItau"
                                    : "DBCBFormaLancamentoBradesco";
  const int pos = posicao(dynamic_cast<TDBComboBox&>(Controle(nome)));
  // Stays null when the text matches no item. The preamble and the tail still run in that case,
  // without a new modality being written.
  const Item* it = nullptr;
  // 1: the preamble
  switch (banco) {
    case 356:
      limpaInss(m);
      // "20" is a starting value: the tax rows of kReal replace it with "22", while "DOC / TED"
      // has no service type of its own.
      insere({{"TIPO_PESSOA_FAVORECIDO", "F"}, {"TIPO_CONTRIBUINTE", "2"}, {kFinalidade, "20"}});
      it = item(kReal, pos);
      break;
    case 409:
      limpaInss(m);
      insere({{"TIPO_PESSOA_FAVORECIDO", "F"}, {"CODIGO_COMPENSACAO", "5"}});
      it = item(kUnibanco, pos);
      break;
    case 745:
      limpaInss(m);
      // Cleared on existing rows too, not just on new ones, since no item in kCitibank writes
      // these two columns.
      limpa(m, {kFinalidade, "CODIGO_COMPENSACAO"});
      insere({{"TIPO_PESSOA_FAVORECIDO", "F"}});
      it = item(kCitibank, pos);
      break;
    // The INSS data are not cleared here, unlike in the three cases above: whether they stay
    // depends on the modality, which is known once the item is applied, so the tail decides.
    case 341:
      insere({{"TIPO_PESSOA_FAVORECIDO", "F"}, {"TIPO_CONTRIBUINTE", "2"}, {kFinalidade, "20"}});
      it = item(kItau, pos);
      break;
    default:
      insere({{"TIPO_PESSOA_FAVORECIDO", "F"}, {"TIPO_CONTRIBUINTE", "2"}, {kFinalidade, "01"}});
      it = item(kBradesco240, pos);
      break;
  }
  // 2: the item
  aplica(m, it);
  // Has to follow aplica, which has just written "22" for this item. A new row thus ends with
  // "98", or keeps "22" when PAGAMENTO_FGTS is "1".
  if (it && (it->extras & Fgts98) && insercao && F("PAGAMENTO_FGTS").AsString() != "1") F(kFinalidade).SetAsString("98");
  // The supplier comes from the title in the editor's main table, not from the modality row.
  if (it && (it->extras & ChaveFornecedor))
    ChavePixDoFornecedor(m, m_editor.MainTable->FieldByName("CODIGO_FORNECEDOR").Value());
  const Aba* aba = AbaDoBanco(banco);
  // The tab may be absent, so it is tested before its sub-tabs are touched. The PIX sheet is made
  // visible before it is made active.
  if (it && (it->extras & PixAtiva) && aba) {
    if (banco == 341) dynamic_cast<TCustomRadioGroup&>(Controle("cxDBRG_itau_pix")).SetItemIndex(2);
    aba->sub(Sub::Pix)->SetTabVisible(true);
    aba->paginas->SetActivePage(aba->sub(Sub::Pix));
  }
  // 3: the tail
  if (banco == 356 && (!it || (pos >= 5 && pos <= 14))) {
    // Reached for Real with no item or with positions 5 to 14. It undoes the "F" the preamble gave
    // to a new row and blanks any name already there.
    F("RAZAO_SOCIAL_FAVORECIDO").SetAsString("");
    F("TIPO_PESSOA_FAVORECIDO").SetAsString("");
  }
  // Tests the code stored in the row instead of the position, so when no item matched, the earlier
  // modality decides. Just "16", DARF Normal, keeps the INSS data.
  if ((banco == 341 || banco == 237) && F("MODALIDADE_PAGAMENTO").AsString() != "16") limpaInss(m);
  // Positions 21 and 22 are the PIX transfer and the PIX QR code of kItau; with any other choice
  // the credit sub-tab is hidden at this step.
  if (banco == 341 && aba) aba->sub(Sub::Credito)->SetTabVisible(pos == 21 || pos == 22);
  // 4
  AjustaTelaModalidade();
}

// ---- Santander -----------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoSantanderChange(TObject*) {
  TQuery& m = row();
  if (!m.Active()) return;
  // The row enters edit before anything is known about the choice, since the INSS data are cleared
  // whatever was chosen.
  if (!editando(m)) m.Edit();
  auto F = [&](const char* c) -> platform::db::TField& { return m.FieldByName(c); };
  // 1
  limpaInss(m);
  const int pos = posicao(dynamic_cast<TDBComboBox&>(Controle("dbFormaLancamentoSantander")));
  // 2: the supplier's bank
  if (valorDe(F("CODIGO_BANCO_MODALIDADE").Value()) == 33 && pos != 0) {
    // Restores the supplier's own bank for every choice but the account credit. This matters when
    // the user leaves that form, which may have replaced the bank with 33 further down.
    Variant banco;
    // When no bank is found for the supplier, the bank code and its name both stay as they are.
    if (BancoDoFornecedor(m, banco)) {
      F("CODIGO_BANCO_FORNECEDOR").SetValue(banco);
      const Variant nome = nomeBanco(banco);
      // The name follows the code in the same step; a bank without a registered name gets empty
      // text, so the old bank's name does not linger.
      F("BANCO_CREDITO").SetAsString(nome.IsClear() ? std::string() : nome.AsString());
    }
  }
  // 3
  if (m.State() == TDataSetState::dsInsert) F(kFinalidade).SetAsString("20");
  // 4
  const Item* it = item(kSantander, pos);
  aplica(m, it);
  // For a supplier whose bank is 237, the user is told that a Santander account is required, the
  // bank becomes 33 and the account is cleared for a new one to be typed. A row already at 33
  // passes without a message.
  if (it && (it->extras & Santander33) && valorDe(F("CODIGO_BANCO_FORNECEDOR").Value()) != 33) {
    Application->MessageBox("Atenção !\n\nÉ necessário que o fornecedor, possua uma conta no Banco Santander para "
                            "efetuar o pagamento!!",
                            ".:: Somente Transferência Bancária ::.", MB_OK | MB_ICONINFORMATION);
    // the account of another bank is not paid at Santander: its name taken, its numbers cleared
    F("CODIGO_BANCO_FORNECEDOR").SetAsInteger(33);
    const Variant nome = nomeBanco(Variant(33));
    F("BANCO_CREDITO").SetAsString(nome.IsClear() ? std::string() : nome.AsString());
    // Done last, once the bank and its name agree, so that the numbers of the former bank are not
    // left beside code 33.
    limpaConta(m);
  }
  // 5
  if (F("MODALIDADE_PAGAMENTO").AsString() != "16") limpaInss(m);
  // 6
  const bool transferencia = it && (it->extras & Transferencia);
  // A choice without an item also counts as not being a transfer. This is a warning and no more:
  // the modality has been written by now and stays.
  if (!transferencia && !platform::Trim(m_editor.MainTable->FieldByName("OBSERVACAO_PAGFOR").AsString()).empty())
    MessageDlg("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não permite o "
               "envio.\nPor Favor verificar.",
               TMsgDlgType::mtWarning, mbOK);
  // 7
  AjustaTelaModalidade();
}

// ---- Bradesco PagFor and HSBC: their own sub-tabs ---------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox1Change(TObject*) {
  TQuery& m = row();
  if (!m.Active()) return;
  if (!editando(m)) m.Edit();
  const int pos = posicao(*DBComboBox1);
  // Leaves before any column or page is changed; the row, however, may already have been put into
  // edit.
  if (pos < 0 || pos >= static_cast<int>(std::size(kCodigosPagFor))) return;
  m.FieldByName("MODALIDADE_PAGAMENTO").SetAsString(kCodigosPagFor[pos]);
  // Page and caption of one form; a null caption leaves the sheet's present title.
  struct Pagina {
    TTabSheet* pagina;
    const char* caption;
  };
  // Several forms share a sheet: positions 0 and 3 use the account sheet, while 2, 4 and 5 use the
  // DOC one. That is why the caption is rewritten at each choice.
  const Pagina paginas[] = {{TabSheet_cc, "Crédito em Conta Corrente"},
                            {TabSheet_ChequeOp, nullptr},
                            {TabSheet_doc, "DOC - Documento de Ordem de Crédito"},
                            {TabSheet_cc, "Crédito em Conta Corrente Real Time"},
                            {TabSheet_doc, "TED CIP"},
                            {TabSheet_doc, "TED STR"},
                            {TabSheet_terceiro, nullptr},
                            {TabDDA, "Rastreamento de Titulos (DDA)"}};
  const Pagina& p = paginas[pos];
  PageControl2->SetVisible(true);
  // Leaves one sheet visible, the chosen one, before it is made active.
  for (TTabSheet* t : {TabSheet_cc, TabSheet_doc, TabSheet_terceiro, TabSheet_ChequeOp, TabDDA})
    t->SetTabVisible(t == p.pagina);
  PageControl2->SetActivePage(p.pagina);
  if (p.caption) p.pagina->SetCaption(p.caption);
  const bool insercao = m.State() == TDataSetState::dsInsert;
  // The balance-check time exists once on the DOC sheet and once on the account sheet; the first
  // argument picks the pair, and field and label are switched together.
  auto hora = [&](bool doc, bool mostra) {
    (doc ? static_cast<TControl*>(dtHoraConsultaSaldoDoc) : dtHoraConsultaSaldo)->SetVisible(mostra);
    (doc ? lblHoraConsultaSaldoDoc : lblHoraConsultaSaldo)->SetVisible(mostra);
  };
  switch (pos) {
    // Undoes what the real-time form at position 3 changed on the same sheet: the document type
    // returns and the time is hidden.
    case 0:
      Edit1->SetText("");
      AdrockRadioGroup5->SetVisible(true);
      lblTipoDocumento->SetVisible(true);
      DBEdit1->SetReadOnly(false);
      hora(false, false);
      if (insercao) m.FieldByName("TIPO_DOCUMENTO").SetAsString("05");
      break;
    case 1:
    case 6:
      DBEdit1->SetReadOnly(true);
      // For a bill with a bank already filled in, the bank field's exit handler is run by hand, as
      // if the user had just left the field.
      if (pos == 6 && valorDe(m.FieldByName("CODIGO_BANCO_FORNECEDOR").Value()) > 0 && edBanco->OnExit)
        edBanco->OnExit(edBanco);
      break;
    case 3:
      AdrockRadioGroup5->SetVisible(false);
      lblTipoDocumento->SetVisible(false);
      DBEdit1->SetReadOnly(false);
      hora(false, true);
      break;
    case 7: {
      const Variant banco = m.FieldByName("CODIGO_BANCO_FORNECEDOR").Value();
      // The panel appears for a known bank other than 237; with the bank still null it stays
      // hidden.
      Panel14->SetVisible(!banco.IsClear() && banco.AsFloat() != 237);
      break;
    }
    default:  // 2, 4, 5: DOC, TED CIP, TED STR
      AdrockRadioGroup2->SetEnabled(true);
      // Runs the group's click handling from code, so that what depends on its current option is
      // brought up to date without the user touching it.
      AdrockRadioGroup2->Click();
      AdrockRadioGroup3->SetEnabled(true);
      AdrockRadioGroup4->SetEnabled(true);
      // DOC and TED STR leave this field editable and TED CIP locks it. The time on the next line
      // follows another split: shown for both TED forms, hidden for DOC.
      DBEdit1->SetReadOnly(pos == 4);
      hora(true, pos != 2);
      if (pos == 4 && insercao) m.FieldByName("CAMPO_LIVRE").SetAsString("C");
      break;
  }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox2Change(TObject*) {
  TQuery& m = row();
  if (!m.Active()) return;
  if (!editando(m)) m.Edit();
  const int pos = posicao(*DBComboBox2);
  // Also stops the blank ninth text, whose position 8 has no code, leaving modality and pages
  // alone.
  if (pos < 0 || pos >= static_cast<int>(std::size(kCodigosHSBC))) return;
  auto F = [&](const char* c) -> platform::db::TField& { return m.FieldByName(c); };
  F("MODALIDADE_PAGAMENTO").SetAsString(kCodigosHSBC[pos]);
  // page, caption; agency and account editable (1), read-only (0) or unchanged (-1); default bank
  struct Linha {
    // What changes on screen for one form. Agency and account have three states because the bill
    // sheet must leave those fields untouched.
    TTabSheet* pagina;
    const char* caption;
    int agencia, conta;
    bool bancoPadrao;
  };
  // Row order follows kCodigosHSBC. Position 1, the administrative credit, leaves the agency
  // editable, locks the account and asks for the default bank.
  const Linha linhas[] = {
      {TabSheet1, "Crédito em Conta Corrente", 1, 1, true},
      {TabSheet1, "Crédito Administrativo", 1, 0, true},
      {TabSheet1, "DOC - Documento de Ordem de Crédito", 1, 1, false},
      {TabSheet1, "Crédito em Conta Poupança", 0, 1, true},
      {TabSheet1, "Emissão de Cheque Salário", 0, 0, true},
      {TabSheet1, "Arrecadação de Tributos Federeais", 0, 0, true},
      {TabSheet2, "Liquidação de Títulos em Carteira de Cobrança no HSBC", -1, -1, true},
      {TabSheet2, "Liquidação de Títulos em Carteira de Cobrança em outros Bancos", -1, -1, false},
  };
  const Linha& l = linhas[pos];
  for (TTabSheet* t : {TabSheet1, TabSheet2}) t->SetTabVisible(t == l.pagina);
  PageControl3->SetActivePage(l.pagina);
  l.pagina->SetCaption(l.caption);
  // The colour goes with the lock, so that a read-only field looks disabled; a negative value
  // returns before either is changed.
  auto edita = [](TDBEdit* e, int on) {
    if (on < 0) return;
    e->SetReadOnly(on == 0);
    e->SetColor(on ? clWindow : clMenu);
  };
  edita(DBEdit7, l.agencia);
  edita(DBEdit9, l.agencia);
  edita(DBEdit8, l.conta);
  edita(DBEdit10, l.conta);
  if (l.pagina == TabSheet1) {
    // At position 5 the service type is fixed: 95 is written further down, so the group is locked
    // against another choice.
    AdrockDBRadioGroup12->ReadOnly = pos == 5;
    if (pos == 0 || pos == 2 || pos == 3) edita(DBEdit3, 1);
    const bool inss = pos == 5;
    for (TControl* c : std::initializer_list<TControl*>{DBEdit11, lblCodigoInssHSBC, SpeedButton9, DBTextInssHSBC})
      c->SetVisible(inss);
    // The INSS controls have just been hidden for these forms, so their data are cleared too and
    // no unseen value remains in the row.
    if (!inss) limpaInss(m);
  }
  // Checking account as a default for new rows only; the savings form below writes 2 on existing
  // rows as well, since there the type follows from the form.
  if (pos == 0 && m.State() == TDataSetState::dsInsert) F("TIPO_CONTA").SetAsInteger(1);
  if (pos == 3) F("TIPO_CONTA").SetAsInteger(2);
  if (pos == 5) F(kFinalidade).SetAsInteger(95);
  // A bill of another bank cannot keep 399 as its bank. This row has bancoPadrao false, so the
  // block at the end does not put 399 back.
  if (pos == 7 && valorDe(F("CODIGO_BANCO_FORNECEDOR").Value()) == 399) F("CODIGO_BANCO_FORNECEDOR").Clear();
  if (pos >= 6) {
    F("TIPO_CONTA").SetAsInteger(1);
    F(kFinalidade).SetAsInteger(1);
  }
  if (l.bancoPadrao) {
    // Each sheet has its own bank field, and the one on the visible sheet is used.
    TDBEdit* banco = l.pagina == TabSheet1 ? dynamic_cast<TDBEdit*>(&Controle("DBEdit6")) : DBEdit13;
    // 399 fills an empty bank; a bank already chosen is kept. The exit handler then runs in both
    // cases, as it would after typing.
    if (F("CODIGO_BANCO_FORNECEDOR").IsNull()) F("CODIGO_BANCO_FORNECEDOR").SetAsInteger(399);
    if (banco->OnExit) banco->OnExit(banco);
  }
}

}  // namespace payables
