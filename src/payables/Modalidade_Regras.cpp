// Modalidade_Regras.cpp - the field rules of the modality editor
// (AjustaTelaModalidade): per paying bank and launch form, which sub-tab is
// active and visible, which panels show, which edits and options may be
// used, a few columns set; then the favoured, payer and drawer defaults.
// Every bank's rules are rows of the tables below, not branches.
#include "core/RotinasBanco.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ItensRadio.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <string_view>
#include <vector>

namespace payables {

using namespace platform::vcl;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;
using namespace detalhe;
using namespace modalidade;

namespace {

// Turns a sub-tab kind into one bit, so a row can hold a set of kinds in an unsigned and test
// membership with &. The enumerator's value is the shift, so it must stay below the bit width of
// unsigned.
constexpr unsigned S(Sub s) { return 1u << unsigned(s); }
constexpr unsigned cC = S(Sub::Credito), cL = S(Sub::Liquidacao), cT = S(Sub::Tributo), cI = S(Sub::Ipva),
                   cB = S(Sub::ContasBarras), cP = S(Sub::Pix), cDoc = S(Sub::Doc), cTer = S(Sub::Terceiro),
                   cChq = S(Sub::ChequeOp), cDda = S(Sub::Dda);

/// What an arrangement does besides sub-tabs and panels.
enum Acao : unsigned {
  Grade = 1u << 0,              ///< the barcode-field grid rebuilt
  FgtsCondicional = 1u << 1,    ///< tribute sub-tab and FGTS panel shown exactly when PAGAMENTO_FGTS = 1
  Finalidade98SemFgts = 1u << 2,  ///< FINALIDADE_DOC := "98" when PAGAMENTO_FGTS = 0
  Finalidade98 = 1u << 3,       ///< FINALIDADE_DOC := "98"
  PorTributo = 1u << 4,         ///< the tribute table's panels
  Observacao = 1u << 5,         ///< Santander: the observation panel shown
  LegendaDescricao = 1u << 6,   ///< Santander: the sub-tab captioned with the description
  LegendaTributo = 1u << 7,     ///< Santander: "Tributos e Impostos SEM código de barras - " + description
  MostraPaginas = 1u << 8,      ///< the sub-tab page control shown
  Dda = 1u << 9,                ///< PagFor: the DDA detail panel by the favoured bank
  PagadorItau = 1u << 10,       ///< Itaú: the payer panel shown for "30" and "31", else hidden
  InsercaoDoc05 = 1u << 11,     ///< on insert TIPO_DOCUMENTO := "05"
  InsercaoLivreC = 1u << 12,    ///< on insert CAMPO_LIVRE := "C"
  ContasBarra = 1u << 13,       ///< the bills tab in barcode entry
};

/// One arrangement row of a bank block.
struct Arranjo {
  // Comma-separated launch forms, matched by naLista. The rows are positional aggregates, so
  // moving or inserting a field here shifts the meaning of every value in blocos().
  const char* codigos;
  // With -1 the active page stays as it is and the caption actions have no tab to work on.
  int ativa;            ///< the sub-tab made active (a Sub), -1 none
  // 0 means no "only" rule: visibility is then decided by the two masks below alone.
  unsigned so;          ///< "only": these sub-tabs shown, the others of the block's set hidden
  // Applied after `so`, show first and hide second. A bit in mostraSub also reaches a sub-tab
  // outside the block's set, whereas escondeSub by itself does not.
  unsigned mostraSub, escondeSub;
  // Panels named in neither mask keep the state they had; one named in both would end hidden.
  unsigned mostra, esconde;  ///< panels
  unsigned acoes;
  const char* legenda = nullptr;  ///< caption of the active sub-tab
  // Comma-separated control names, resolved one by one through Controle; the same holds for
  // `desabilita`, which is applied second.
  const char* habilita = nullptr;
  const char* desabilita = nullptr;
  const char* grupo = nullptr;  ///< a radio group set to its option `opcao`
  int opcao = -1;
};

/// A bank block: its bank (237 by layout), the sub-tabs its "only" counts, its rows.
struct Bloco {
  int banco;
  // -1 fits either layout, 1 only "CNAB 240", 0 only the other layout. This is how bank 237 can
  // have two blocks without both applying.
  int cnab240;
  // Sub-tabs outside this set are left alone by the block unless a row names them in mostraSub.
  unsigned conjunto;
  std::vector<Arranjo> linhas;
};

constexpr unsigned kFav = Favorecido, kDados = DadosFavorecido;
// The tribute panels that the "11" rows of banks 1 and 356 hide. Fgts is left out on purpose:
// FgtsCondicional sets that panel from PAGAMENTO_FGTS.
constexpr unsigned kTribFora = Exercicio | Parcela | Receita | OutrasEntidades | InscricaoEstadual | DividaAtiva |
                               TipoServicoTributo;

// Built once, on the first call, and handed out by reference. Values in a row follow Arranjo's
// order: codes, active sub-tab, only, show, hide, panels shown, panels hidden, actions, then the
// optional caption, enable list, disable list, group and option. No code stands in two rows of the
// same block; keep it so, because the later row would win.
const std::vector<Bloco>& blocos() {
  static const std::vector<Bloco> b = {
      {1, -1, cC | cL | cT,
       {{"01, 02, 03, 04, 05, 10", int(Sub::Credito), cC, 0, 0, kFav | kDados, 0, 0},
        {"30, 31", int(Sub::Liquidacao), cL, 0, 0, kFav | kDados, 0, Grade},
        {"11", int(Sub::Liquidacao), 0, cL, cC, kFav, kDados | kTribFora, FgtsCondicional | Finalidade98SemFgts | Grade},
        {"16, 17, 18, 21, 22, 23, 24", int(Sub::Tributo), cT, 0, 0, Exercicio, kFav | kDados | Fgts | TipoServicoTributo,
         PorTributo}}},
      {33, -1, cC | cL | cT | cI | cB,
       {{"01, 05, 10", int(Sub::Credito), cC, 0, 0, kFav | kDados, Fgts, Observacao | LegendaDescricao},
        {"03", int(Sub::Credito), cC, 0, 0, kFav | kDados, Fgts, Observacao | LegendaDescricao},
        {"20", int(Sub::Credito), cC, 0, 0, kFav | kDados, 0, Observacao | LegendaDescricao},
        {"35", int(Sub::Credito), cC, 0, 0, kFav | kDados, 0, LegendaDescricao},
        {"11", int(Sub::ContasBarras), cB, 0, 0, kFav | kDados, 0, ContasBarra | Finalidade98 | Grade | LegendaDescricao},
        {"16, 17, 18, 22, 23, 24", int(Sub::Tributo), cT, 0, 0, Exercicio | TipoServicoTributo, kFav | kDados | Fgts,
         PorTributo | LegendaTributo},
        {"25, 26, 27", int(Sub::Ipva), cI, 0, 0, 0, kFav | kDados, LegendaTributo},
        {"30, 31", int(Sub::Liquidacao), cL, 0, 0, kFav | kDados, 0, Grade | LegendaDescricao}}},
      {341, -1, cC | cL | cT | cI | cP,
       {{"01, 02, 03, 05, 06, 07, 10, 41, 43, 60", int(Sub::Credito), cC, 0, 0, kFav | kDados, 0, 0},
        {"13, 19, 28, 30, 31", int(Sub::Liquidacao), cL, 0, 0, kFav | kDados, 0, Grade | PagadorItau},
        {"16, 17, 18, 22", int(Sub::Tributo), 0, cT, cL | cI | cP, kFav, kDados, PorTributo},
        {"25, 27", int(Sub::Ipva), cI, 0, 0, kFav, kDados, 0},
        {"45", -1, 0, cP, cL | cT | cI, 0, 0, 0, nullptr, "cxTipoChave, memoChave", "memoQRCode", "cxDBRG_itau_pix", 2},
        {"47", -1, 0, cP, cL | cT | cI, 0, 0, 0, nullptr, "memoQRCode", "cxTipoChave, memoChave", "cxDBRG_itau_pix",
         2}}},
      {356, -1, cC | cL | cT | cI,
       {{"01, 02, 03, 10", int(Sub::Credito), cC, 0, 0, kFav | kDados, Exercicio | Fgts, 0},
        {"20, 41, 43", int(Sub::Credito), cC, 0, 0, kFav | kDados, 0, 0},
        {"11", int(Sub::Liquidacao), 0, cL, cC | cI, kFav, kDados | kTribFora, FgtsCondicional | Finalidade98SemFgts | Grade},
        {"16, 17, 18, 22, 23, 24", int(Sub::Tributo), cT, 0, 0, TipoServicoTributo, kFav | kDados | Fgts, PorTributo},
        {"19", int(Sub::Tributo), cT, 0, 0, TipoServicoTributo,
         kFav | kDados | Fgts | Exercicio | Parcela | Receita | OutrasEntidades | InscricaoEstadual | DividaAtiva, 0},
        {"25, 26, 27", int(Sub::Ipva), cI, 0, 0, 0, kFav | kDados, 0},
        {"30, 31", int(Sub::Liquidacao), cL, 0, 0, kFav | kDados, 0, Grade}}},
      {409, -1, cC | cL | cT,
       {{"01, 02, 03, 04", int(Sub::Credito), cC, 0, 0, kFav | kDados, 0, 0},
        {"30, 31", int(Sub::Liquidacao), cL, 0, 0, kFav | kDados, 0, Grade},
        {"05, 06, 07", int(Sub::Tributo), cT, 0, 0, kFav | Exercicio | OutrasEntidades | TipoServicoTributo,
         kDados | Fgts | Parcela | InscricaoEstadual | DividaAtiva, PorTributo}}},
      {237, 0, cC | cDoc | cTer | cChq | cDda,
       {{"01", int(Sub::Credito), cC, 0, 0, 0, 0, InsercaoDoc05, "Crédito em Conta Corrente"},
        {"02", int(Sub::ChequeOp), cChq, 0, 0, 0, 0, MostraPaginas},
        {"03", int(Sub::Doc), cDoc, 0, 0, 0, 0, MostraPaginas, "DOC - Documento de Ordem de Crédito"},
        {"05", int(Sub::Credito), cC, 0, 0, 0, 0, MostraPaginas, "Crédito em Conta Corrente Real Time"},
        {"07", int(Sub::Doc), cDoc, 0, 0, 0, 0, MostraPaginas | InsercaoLivreC, "TED CIP"},
        {"08", int(Sub::Doc), cDoc, 0, 0, 0, 0, MostraPaginas, "TED STR"},
        {"31", -1, 0, cTer, cC | cDoc | cChq, 0, 0, MostraPaginas},
        {"30", int(Sub::Dda), cDda, 0, 0, 0, 0, MostraPaginas | Dda, "Rastreamento de Titulos (DDA)"}}},
      {237, 1, cC | cL | cT | cI | cB,
       {{"01, 02, 03, 04, 05, 10, 41, 43", int(Sub::Credito), cC, 0, 0, kFav | kDados, 0, 0},
        {"11", int(Sub::ContasBarras), cB, 0, 0, kFav | kDados, 0, ContasBarra},
        {"19, 30, 31", int(Sub::Liquidacao), cL, 0, 0, kFav | kDados, 0, Grade},
        {"16, 17, 18, 22", int(Sub::Tributo), cT, 0, 0, kFav, kDados, PorTributo},
        {"25, 27", int(Sub::Ipva), cI, 0, 0, kFav, kDados, 0},
        {"45", -1, 0, cP, cL | cT | cI | cB | cC, 0, 0, 0, nullptr, "cxDBRG_tipo_chave_pix, DBM_chave_pix",
         "DBM_pix_qrcode", "cxDBRG_tipo_do_pagamento", 0},
        {"47", -1, 0, cP, cL | cT | cI | cB | cC, 0, 0, 0, nullptr, "DBM_pix_qrcode",
         "cxDBRG_tipo_chave_pix, DBM_chave_pix", "cxDBRG_tipo_do_pagamento", 0}}},
      {745, -1, cC | cL,
       {{"071, 072, 073, 083", int(Sub::Credito), cC, 0, 0, kFav | kDados, 0, 0},
        {"081", int(Sub::Liquidacao), cL, 0, 0, kFav | kDados, 0, Grade}}},
  };
  return b;
}

/// The "for every code" rules: a control (or one option of a radio group) enabled or shown unless
/// (exceto) or only for the codes.
enum class Como { Habilita, Mostra };
// One rule switches the controls both ways: a code that does not meet it turns them off, so no
// separate row is needed to undo the effect of the previous code.
struct Regra {
  int banco;
  int cnab240;
  const char* controles;
  // Ignored when `opcao` is 0 or more, since an option can only be enabled or disabled.
  Como como;
  // Inverts the list. With list "10" and exceto true, code "10" gives off and "01" gives on; with
  // exceto false it is the other way round.
  bool exceto;
  const char* codigos;
  int opcao = -1;  ///< an option of the group (from 0); -1 the whole control
};

// Unlike the blocks, every row that fits the bank and layout is applied, in this order, so a later
// row on the same control or option would overrule an earlier one. The lists "04, " end in an
// empty entry and thus also enable their options while no launch form is chosen.
const std::vector<Regra>& regras() {
  static const std::vector<Regra> r = {
      // Banco do Brasil
      {1, -1, "dbeCodBancoForn", Como::Habilita, true, "10"},
      {1, -1, "dbAgFornBB, dbDigAgFornBB, dbCcFornBB, dbDigCcFornBB", Como::Habilita, true, "02, 10"},
      {1, -1, "rgTipoServicoBB", Como::Habilita, true, "05", 0},
      {1, -1, "rgTipoServicoDupBB", Como::Habilita, true, "30, 31"},
      {1, -1, "pnlTipoServPagBB", Como::Mostra, true, "04"},
      {1, -1, "ckPagFGTSBB", Como::Mostra, false, "11"},
      // Real
      {356, -1, "pnlParcelaIpvaReal", Como::Mostra, true, "27"},
      {356, -1, "dbeCodBancoFornReal, psqBancoReal1", Como::Habilita, true, "01"},
      {356, -1, "dbCcFornReal, dbDigCcFornReal", Como::Habilita, true, "02, 10"},
      {356, -1, "rgTipoServicoDupReal", Como::Habilita, true, "30, 31"},
      {356, -1, "ckPagFGTSReal", Como::Mostra, false, "11"},
      // Unibanco
      {409, -1, "pnlReceitaTributoUnb", Como::Mostra, false, "05"},
      {409, -1, "psqCodPagGPSUnb", Como::Mostra, false, "07"},
      {409, -1, "rgCamaraCompensacaoUnb", Como::Habilita, false, "01", 2},
      {409, -1, "rgTipoServicoUnb", Como::Habilita, false, "01, 02", 0},
      {409, -1, "rgTipoServicoUnb", Como::Habilita, false, "01, 02", 1},
      {409, -1, "rgTipoServicoUnb", Como::Habilita, false, "01, 02", 2},
      {409, -1, "rgTipoServicoUnb", Como::Habilita, false, "01, 02", 3},
      {409, -1, "rgTipoServicoUnb", Como::Habilita, false, "04, ", 4},
      {409, -1, "rgTipoServicoUnb", Como::Habilita, false, "04, ", 5},
      // Itaú and Bradesco CNAB 240: the account edits and labels, then the option table
      {341, -1, "dbAgFornItau, dbDigAgFornItau, dbCcFornItau, dbDigCcFornItau", Como::Habilita, true, "02, 10"},
      {237, 1, "dbAgFornBradesco, dbDigAgFornBradesco, dbCcFornBradesco, dbDigCcFornBradesco", Como::Habilita, true,
       "02, 10"},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "01, 02, 03, 05, 10, 41", 0},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "01, 02, 03, 05, 10, 41", 0},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "01, 02, 03, 10, 41", 1},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "01, 02, 03, 10, 41", 1},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "01, 02, 03, 05, 06, 07, 10, 13, 30, 31, 41, 43", 2},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "01, 02, 03, 05, 10, 30, 31, 41, 43", 2},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "16, 17, 18, 19, 21, 22, 25, 27, 28, 29", 3},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "16, 17, 18, 19, 21, 22, 25, 27", 3},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "01, 02, 03, 10, 41, 60", 4},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "01, 02, 03, 10, 41, 04", 4},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "01, 02, 03, 05, 10, 41", 5},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "01, 02, 03, 05, 10, 41", 5},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "01, 02, 03, 10, 41", 6},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "01, 02, 03, 10, 41", 6},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "01, 02, 03, 10, 41", 7},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "01, 02, 03, 10, 41", 7},
      {341, -1, "rgTipoServicoItau", Como::Habilita, false, "01, 02, 03, 05, 06, 07, 10, 13, 30, 31, 41, 43", 8},
      {237, 1, "rgTipoServicoBradesco", Como::Habilita, false, "01, 02, 03, 05, 06, 10, 30, 31, 41, 43", 8},
      {341, -1, "rgTipoServicoDupItau", Como::Habilita, false, "13, 30, 31", 0},
      {237, 1, "rgTipoServicoDupBradesco", Como::Habilita, false, "30, 31", 0},
      {341, -1, "rgTipoServicoDupItau", Como::Habilita, false, "13, 30, 31", 1},
      {237, 1, "rgTipoServicoDupBradesco", Como::Habilita, false, "13, 30, 31", 1},
      {341, -1, "rgTipoServicoDupItau", Como::Habilita, false, "19, 28", 2},
      {237, 1, "rgTipoServicoDupBradesco", Como::Habilita, false, "19, 28", 2},
      // Citibank
      {745, -1, "pnlFilialCCCtb", Como::Mostra, false, "073"},
  };
  return r;
}

/// The tribute table: the exercise label and the panels shown among the tribute kinds, per bank and code.
struct LinhaTributo {
  // Two banks may share a row. An omitted second entry becomes 0, which matches nothing here
  // because the table is read only from blocks with a bank code of their own.
  int bancos[2];  ///< 0: none
  const char* codigos;
  const char* rotulo;
  // A complete statement about the kKinds panels: those whose bit is not set are hidden, not left
  // as they were.
  unsigned mostra;
  int referencia;     ///< the reference edit: 1 enabled, 0 disabled, -1 unchanged
  int tipoDocumento;  ///< Unibanco's document-type panel: 1 shown, 0 hidden, -1 unchanged
};
// The panels that differ by tribute code. Exercicio and TipoServicoTributo are absent because the
// caller sets them by their own rule; a new kind of panel must be added here or the table will not
// switch it.
constexpr unsigned kKinds = Parcela | Receita | OutrasEntidades | InscricaoEstadual | DividaAtiva | Honorario |
                            CodigoInss | Referencia;

// Each pair of bank and code is in one row only. The reader does not stop at the first match, so a
// second row for the same pair would be applied on top of the first.
const std::vector<LinhaTributo>& tributos() {
  static const std::vector<LinhaTributo> t = {
      {{1}, "16", "Exercício (DDMMAAAA)", OutrasEntidades, -1, -1},
      {{1}, "17", "Exercício (MMAAAA)", OutrasEntidades, -1, -1},
      {{1}, "18", "Exercício (MMAAAA)", Receita | OutrasEntidades, -1, -1},
      {{1}, "21", "Exercício (MMAAAA) / N° Parcela", InscricaoEstadual, -1, -1},
      {{1}, "22, 23, 24", "Exercício (MMAAAA)", Parcela | OutrasEntidades | InscricaoEstadual | DividaAtiva, -1, -1},
      {{356, 33}, "16", "Exercício (\"DDMMAAAA\")", OutrasEntidades, 1, -1},
      {{356, 33}, "17", "Exercício (\"MMAAAA\")", OutrasEntidades, 0, -1},
      {{356, 33}, "18", "Exercício (\"DDMMAAAA\")", Receita | OutrasEntidades, -1, -1},
      {{356, 33}, "22, 23, 24", "Exercício (\"MMAAAA\")", Parcela | InscricaoEstadual | DividaAtiva, -1, -1},
      {{409}, "05", "Exercício (AAAAMMDD)", Receita, 0, 0},
      {{409}, "06", "Exercício (AAAAMMDD)", 0, 1, 0},
      {{409}, "07", "Exercício (AAAAMM)", 0, 1, 1},
      {{341, 237}, "16", "Exercício (DDMMAAAA)", OutrasEntidades | CodigoInss | Referencia, -1, -1},
      {{341, 237}, "17", "Exercício (MMAAAA)", OutrasEntidades, -1, -1},
      {{341, 237}, "18", "Exercício (DDMMAAAA)", Receita | OutrasEntidades, -1, -1},
      {{341, 237}, "22", "Exercício (MMAAAA)", Parcela | InscricaoEstadual | DividaAtiva | Honorario, -1, -1},
  };
  return t;
}

/// Whether `codigo` is one of the comma-separated codes (exact; ", " at the end admits the empty code).
bool naLista(std::string_view lista, const std::string& codigo) {
  std::size_t i = 0;
  // The <= lets an empty last piece be tested too: "04," yields "04" and then "", and an empty
  // list yields "". With < both would lose their empty entry. After the last piece i is size + 1,
  // which ends the loop.
  while (i <= lista.size()) {
    std::size_t f = lista.find(',', i);
    if (f == std::string_view::npos) f = lista.size();
    // Whole pieces are compared, not substrings, so "07" is not found in "071, 072". Blanks are
    // trimmed from the list's piece only; `codigo` must come without them.
    if (platform::Trim(lista.substr(i, f - i)) == codigo) return true;
    i = f + 1;
  }
  return false;
}

// Calls f once per name, trimmed and in list order. Empty pieces are skipped, in contrast to
// naLista, because an empty name could not be looked up as a control.
template <class F>
void cadaNome(std::string_view lista, F f) {
  std::size_t i = 0;
  while (i < lista.size()) {
    std::size_t e = lista.find(',', i);
    if (e == std::string_view::npos) e = lista.size();
    const std::string n = platform::Trim(lista.substr(i, e - i));
    if (!n.empty()) f(n);
    i = e + 1;
  }
}

// A field holding only blanks counts as empty, so the defaults below may fill it.
bool vazio(const TField& f) { return f.IsNull() || platform::Trim(f.AsString()).empty(); }

}  // namespace

// Works in a fixed order: the bank's block sets sub-tabs and panels, the rules for every code then
// adjust single controls, and only afterwards are the party defaults filled, since these read the
// visibility just set. Besides the screen it changes columns of the current row, so moving a step
// can change stored data as well as appearance.
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaTelaModalidade() {
  TQuery& m = row();
  if (!m.Active()) return;
  auto F = [&](const char* c) -> TField& { return m.FieldByName(c); };
  TQuery& t = *m_editor.MainTable;
  const bool insercao = m.State() == TDataSetState::dsInsert;
  const std::string codigo = F("MODALIDADE_PAGAMENTO").AsString();
  // A null bank becomes -1, which no row of the tables carries, so blocks, rules and the final
  // clearing all pass it by.
  const int banco = F("CODIGO_BANCO_MODALIDADE").IsNull() ? -1 : static_cast<int>(F("CODIGO_BANCO_MODALIDADE").AsFloat());
  const int cnab = leiaute_pagfor == "CNAB 240" ? 1 : 0;
  const bool fgts = F("PAGAMENTO_FGTS").AsString() == "1";
  // 1
  dynamic_cast<TTabSheet&>(Controle("TabPix")).SetTabVisible(false);
  // Collected while the block is applied and turned into visibility only after the general rules,
  // for bank 33.
  bool observacao = false;
  // Hidden first for every bank, so the panel does not linger when the user moves from a Santander
  // launch form to another bank.
  pnlObservacao->SetVisible(false);
  // 2
  const Aba* aba = AbaDoBanco(banco);
  // Filled for bank 33 alone, whose rows are the only ones that use it in a caption.
  std::string descricao;
  if (banco == 33) {
    // The text in the combo takes precedence; the row's own description serves only when the combo
    // is empty.
    const std::string combo = Controle("dbFormaLancamentoSantander").Text();
    descricao = combo.empty() ? F("DESCRICAO_MODALIDADE").AsString() : combo;
    PageControl1->SetActivePage(aba->aba);
  }
  for (const Bloco& b : blocos()) {
    // A bank without a tab description is skipped here, which is why the rest of the loop may use
    // `aba` unchecked.
    if (b.banco != banco || (b.cnab240 >= 0 && b.cnab240 != cnab) || !aba) continue;
    const Arranjo* a = nullptr;
    for (const Arranjo& x : b.linhas)
      if (naLista(x.codigos, codigo)) a = &x;
    // A launch form without a row leaves sub-tabs and panels as they stood. The general rules and
    // the defaults below still run.
    if (!a) break;
    if (a->acoes & MostraPaginas) aba->paginas->SetVisible(true);
    // `subs` and `tipos` run in parallel: tipos[i] is the kind of the sheet subs[i].
    for (std::size_t i = 0; i < aba->subs.size(); ++i) {
      const unsigned k = S(aba->tipos[i]);
      // Lets mostraSub reach beyond the set: Pix is not in the set of the CNAB 240 block of 237,
      // yet its rows "45" and "47" show it.
      if (!(b.conjunto & k) && !(a->mostraSub & k)) continue;
      // For bank 1 and code "30", `so` is Liquidacao within the set Credito, Liquidacao, Tributo:
      // the first and third are hidden, the second shown, and any other sub-tab is untouched.
      if (a->so) aba->subs[i]->SetTabVisible((a->so & k) != 0);
      if (a->mostraSub & k) aba->subs[i]->SetTabVisible(true);
      if (a->escondeSub & k) aba->subs[i]->SetTabVisible(false);
    }
    if (a->acoes & FgtsCondicional) aba->sub(Sub::Tributo)->SetTabVisible(fgts);
    // Comes after the visibility changes, so the sub-tab being activated has already been shown.
    if (a->ativa >= 0) aba->paginas->SetActivePage(aba->sub(Sub(a->ativa)));
    auto painel = [&](unsigned k, bool on) {
      // A bank that has no such panel yields null and is skipped, so rows can share masks such as
      // kTribFora.
      if (TPanel* p = aba->painel(k)) p->SetVisible(on);
    };
    // Visits one panel bit at a time and stops after Referencia; a panel given a higher bit would
    // not be reached. Hiding follows showing, so it wins when both masks name a panel.
    for (unsigned k = 1; k <= Referencia; k <<= 1) {
      if (a->mostra & k) painel(k, true);
      if (a->esconde & k) painel(k, false);
    }
    if (a->acoes & FgtsCondicional) painel(Fgts, fgts);
    // Any value other than "1" counts as no FGTS payment here, a null or blank column included.
    if ((a->acoes & Finalidade98SemFgts) && !fgts) F("FINALIDADE_DOC").SetAsString("98");
    if (a->acoes & Finalidade98) F("FINALIDADE_DOC").SetAsString("98");
    if (a->acoes & Observacao) observacao = true;
    // Null for the rows with -1, which skips all three caption steps below.
    TTabSheet* ativa = a->ativa >= 0 ? aba->sub(Sub(a->ativa)) : nullptr;
    if (ativa && a->legenda) ativa->SetCaption(a->legenda);
    if (ativa && (a->acoes & LegendaDescricao)) ativa->SetCaption(descricao);
    if (ativa && (a->acoes & LegendaTributo)) ativa->SetCaption("Tributos e Impostos SEM código de barras - " + descricao);
    // On insert only, so that reopening a stored row does not replace its document type.
    if ((a->acoes & InsercaoDoc05) && insercao) F("TIPO_DOCUMENTO").SetAsString("05");
    if ((a->acoes & InsercaoLivreC) && insercao) F("CAMPO_LIVRE").SetAsString("C");
    if (a->acoes & Dda) {
      // The panel appears only for a supplier bank that is filled in and differs from 237: empty
      // gives hidden, 237 gives hidden, 341 gives shown.
      const bool outro = !vazio(F("CODIGO_BANCO_FORNECEDOR")) && valorDe(F("CODIGO_BANCO_FORNECEDOR").Value()) != 237;
      Panel14->SetVisible(outro);
    }
    // The row covers "13", "19" and "28" as well, so the code is tested again here.
    if (a->acoes & PagadorItau) pnlPagadorItau->SetVisible(codigo == "30" || codigo == "31");
    if (a->acoes & ContasBarra) SetaLeiauteContasTributos("B");
    if (a->acoes & Grade) MontaGridCampoBoleto();
    // The Pix rows use these lists as mirror images: "45" enables the key type and key and
    // disables the QR code memo, "47" does the reverse.
    if (a->habilita) cadaNome(a->habilita, [&](const std::string& n) { Controle(n).SetEnabled(true); });
    if (a->desabilita) cadaNome(a->desabilita, [&](const std::string& n) { Controle(n).SetEnabled(false); });
    // The cast is to a reference, so a name that is not a radio group throws std::bad_cast instead
    // of being ignored.
    if (a->grupo) dynamic_cast<TCustomRadioGroup&>(Controle(a->grupo)).SetItemIndex(a->opcao);
    // the tribute table
    if (a->acoes & PorTributo) {
      for (const LinhaTributo& l : tributos()) {
        if ((l.bancos[0] != banco && l.bancos[1] != banco) || !naLista(l.codigos, codigo)) continue;
        if (aba->lblExercicio) aba->lblExercicio->SetCaption(l.rotulo);
        // Starts at Parcela and filters by kKinds, so panels outside the tribute kinds keep what
        // the block gave them.
        for (unsigned k = Parcela; k <= Referencia; k <<= 1)
          if (kKinds & k) painel(k, (l.mostra & k) != 0);
        painel(Exercicio, true);
        // Bank 1 is the one exception, in line with its tribute row, which hides this panel too.
        painel(TipoServicoTributo, banco != 1);
        // Must follow the loop above: the rows of 409 do not list OutrasEntidades, so the loop has
        // just hidden it.
        if (banco == 409) painel(OutrasEntidades, true);
        if (aba->referencia && l.referencia >= 0) aba->referencia->SetEnabled(l.referencia == 1);
        if (l.tipoDocumento >= 0) Controle("pnlTipoDocumentoTribUnb").SetVisible(l.tipoDocumento == 1);
      }
    }
    // At most one block applies; the layout test above has already chosen between the two of 237.
    break;
  }
  // Banrisul, Safra, Sofisa, Sicoob: their sub-tab and defaults routines instead of a block
  arranjaBancoLista(banco);
  // the rules of every code
  for (const Regra& r : regras()) {
    if (r.banco != banco || (r.cnab240 >= 0 && r.cnab240 != cnab)) continue;
    // The != acts as an exclusive or: listed and not `exceto`, or unlisted and `exceto`, gives on.
    const bool on = naLista(r.codigos, codigo) != r.exceto;
    cadaNome(r.controles, [&](const std::string& n) {
      TControl& c = Controle(n);
      // An option rule touches just that item, so several rows can build up one group's state. The
      // control must be a radio group, or the cast throws.
      if (r.opcao >= 0) SetItemEnabled(dynamic_cast<TCustomRadioGroup&>(c), r.opcao, on);
      else if (r.como == Como::Habilita) c.SetEnabled(on);
      else c.SetVisible(on);
    });
  }
  if (banco == 33) {
    // The supplier's bank can be chosen only when the title names no favoured party, because a
    // favoured party brings its own bank account (step 8).
    const bool semFavorecido = valorDe(t.FieldByName("CODIGO_FAVORECIDO").Value()) == 0;
    for (const char* n : {"dbeCodBancoFornSantander", "psqBancoSantander1"})
      Controle(n).SetEnabled(codigo != "01" && semFavorecido);
    pnlObservacao->SetVisible(observacao);
  }
  // Runs the edit's exit handler directly, so its effect is there without the user having to enter
  // and leave the edit.
  if (banco == 745 && aba && aba->sub(Sub::Credito)->TabVisible()) dbeFilialCitiBankExit(dbeFilialCitiBank);

  // 4 to 10: the favoured party, payer and drawer defaults, by the panels' own visible flags
  auto flag = [&](const char* nome) { return Controle(nome).Visible(); };
  // Tab sheets are asked for TabVisible, panels for Visible; the two helpers are not
  // interchangeable.
  auto aba_ = [&](const char* nome) { return dynamic_cast<TTabSheet&>(Controle(nome)).TabVisible(); };
  TField& razao = F("RAZAO_SOCIAL_FAVORECIDO");
  TField& documento = F("CNPJ_CPF_FAVORECIDO");
  // An empty name takes the supplier's, but only while some panel or tab that shows the name is
  // visible. This is why the layout has to be settled first.
  if (insercao && vazio(razao) &&
      (flag("pnlFavorecidoBradesco") || flag("pnlFavorecidoBB") || flag("pnlFavorecidoReal") ||
       flag("pnlFavorecidoSantander") || flag("pnlFavorecidoUnb") || flag("pnlFavorecidoCtb") ||
       flag("pnlFavorecidoSicoob") || aba_("TabBradesco") || aba_("TabBradescoCNAB240") || aba_("TabHSBC")))
    razao.SetValue(t.FieldByName("RAZAO_SOCIAL_FORNECEDOR").Value());
  // Taken from the panel's visibility, not the bank code. The Itaú defaults that depend on it are
  // not limited to inserts: they also fill empty columns of a row being edited.
  const bool itau = flag("pnlFavorecidoItau");
  if (itau) {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT /*PRG #6018 */ cgc, razao_social, tipo_pessoa FROM talvo_fis.empresa "
                   "WHERE codigo_empresa = :codigo_empresa");
    q->ParamByName("codigo_empresa").SetValue(t.FieldByName("CODIGO_EMPRESA_LOCAL").Value());
    q->Open();
    if (vazio(F("RAZAO_SOCIAL_SACADOR"))) F("RAZAO_SOCIAL_SACADOR").SetValue(razao.Value());
    // The three payer columns are filled together and only when the name is empty, so a payer
    // already entered keeps its own document. If the company is not found, all three stay as they
    // are.
    if (!q->IsEmpty() && vazio(F("RAZAO_SOCIAL_PAGADOR"))) {
      F("RAZAO_SOCIAL_PAGADOR").SetValue(q->FieldByName("razao_social").Value());
      F("TIPO_PESSOA_PAGADOR").SetValue(q->FieldByName("tipo_pessoa").Value());
      F("CNPJ_CPF_PAGADOR").SetValue(q->FieldByName("cgc").Value());
    }
  }
  if (insercao && vazio(documento) &&
      (aba_("TabHSBC") || aba_("TabBradesco") || flag("pnlDadosFavorecidoBB") || flag("pnlDadosFavorecidoReal") ||
       flag("pnlDadosFavorecidoUnb") || flag("pnlDadosFavorecidoCtb") || flag("pnlFavorecidoSantander") ||
       flag("pnlFavorecidoBradesco") || flag("pnlFavorecidoSicoob"))) {
    // Person type and document come from the same supplier and are set together, so the type
    // always describes the number beside it.
    F("TIPO_PESSOA_FAVORECIDO").SetValue(t.FieldByName("TIPO_PESSOA_FORNECEDOR").Value());
    documento.SetValue(t.FieldByName("CGC_FORNECEDOR").Value());
  }
  // Placed after the supplier default so that a document filled in just above is already available
  // to copy.
  if (itau && vazio(F("CNPJ_CPF_SACADOR"))) {
    F("TIPO_PESSOA_SACADOR").SetValue(F("TIPO_PESSOA_FAVORECIDO").Value());
    F("CNPJ_CPF_SACADOR").SetValue(documento.Value());
  }
  // 8: a favoured party pays to its account; its person type is the account's, else the supplier's
  if (insercao && valorDe(t.FieldByName("CODIGO_FAVORECIDO").Value()) != 0) {
    const TField& tipoConta = t.FieldByName("TIPO_PESSOA_FAVORECIDO_CCE");
    F("TIPO_PESSOA_FAVORECIDO").SetValue(vazio(tipoConta) ? t.FieldByName("TIPO_PESSOA_FORNECEDOR").Value()
                                                          : tipoConta.Value());
    // Null is passed on as null, not as an empty string, so the IsNull test at the end still
    // recognises an absent document. Other values are stored as text.
    documento.SetValue(t.FieldByName("CGC_FAVORECIDO").IsNull() ? platform::Variant::Null()
                                                                : platform::Variant(t.FieldByName("CGC_FAVORECIDO").AsString()));
    F("CODIGO_BANCO_FORNECEDOR").SetValue(t.FieldByName("CODIGO_BANCO_FAVORECIDO_CCE").Value());
    F("CODIGO_AGENCIA_FORNECEDOR").SetValue(t.FieldByName("AGENCIA_FAVORECIDO_CCE").Value());
    F("CONTA_CORRENTE_FORNECEDOR").SetValue(t.FieldByName("CONTA_FAVORECIDO_CCE").Value());
    F("DIGITO_AGENCIA_FORNECEDOR").SetValue(t.FieldByName("DIGITO_AGENCIA_CCE").Value());
    F("DIGITO_CONTA_FORNECEDOR").SetValue(t.FieldByName("DIGITO_CONTA_FAVORECIDO_CCE").Value());
    razao.SetValue(t.FieldByName("RAZAO_FAVORECIDO").Value());
  }
  // 9, 10: the name and document the bank's launch form does not carry
  struct Uso {
    int banco;
    int cnab240;
    // The panel or tab whose visibility tells whether the form uses the name; `documento` does the
    // same for the document. Equal names mean both are kept or dropped together.
    const char* nome;
    const char* documento;
  };
  const Uso usos[] = {
      {341, -1, "pnlFavorecidoItau", "pnlDadosFavorecidoItau"},
      {237, 0, "TabBradesco", "TabBradesco"},
      {237, 1, "pnlDadosFavorecidoBradesco", "pnlDadosFavorecidoBradesco"},
      {1, -1, "pnlFavorecidoBB", "pnlDadosFavorecidoBB"},
      {33, -1, "pnlFavorecidoSantander", "pnlDadosFavorecidoSantander"},
      {356, -1, "pnlFavorecidoReal", "pnlDadosFavorecidoReal"},
      {409, -1, "pnlFavorecidoUnb", "pnlDadosFavorecidoUnb"},
      {745, -1, "pnlFavorecidoCtb", "pnlDadosFavorecidoCtb"},
      {41, -1, "pnlFavorecidoBanrisul", "pnlFavorecidoBanrisul"},
      {422, -1, "pnlFavorecidoSafra", "pnlFavorecidoSafra"},
      {637, -1, "pnlFavorecidoSofisa", "pnlFavorecidoSofisa"},
      {399, -1, "TabHSBC", "TabHSBC"},
      {756, -1, "PnlFavorecidoCPF_CNPJSicoob", "PnlFavorecidoCPF_CNPJSicoob"},
  };
  auto usa = [&](const char* nome) {
    TControl& c = Controle(nome);
    // The table mixes tab sheets and panels, so the control's type decides which visibility flag
    // is read.
    if (auto* s = dynamic_cast<TTabSheet*>(&c)) return s->TabVisible();
    return c.Visible();
  };
  // Only a new row is cleared below; a stored row keeps its name and document whatever the form
  // shows.
  if (!insercao) return;
  // Runs last so that it also removes what the defaults and the favoured party have put in. For
  // bank 1 and code "11" the block shows pnlFavorecidoBB and hides pnlDadosFavorecidoBB, so the
  // name stays while a document from step 8 is cleared.
  for (const Uso& u : usos) {
    if (u.banco != banco || (u.cnab240 >= 0 && u.cnab240 != cnab)) continue;
    if (!razao.IsNull() && !usa(u.nome)) razao.Clear();
    if (!documento.IsNull() && !usa(u.documento)) {
      // Cleared along with the document, since the person type has no meaning without it.
      F("TIPO_PESSOA_FAVORECIDO").Clear();
      documento.Clear();
    }
  }
}

}  // namespace payables
