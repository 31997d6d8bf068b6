// U_Titulo_Pagar_Detalhe_Modalidade.cpp - the payment-modality editor: its
// thirteen bank tabs built from a table, the show set-up, the tab choice and
// the save with the Banrisul PIX checks.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/ContratoBancos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Montagem.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/serial/ComPort.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBTimeEdit.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <initializer_list>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using namespace detalhe;
using modalidade::Aba;
using modalidade::Sub;
namespace pn = modalidade;

// Set by FormCreate to the form created last. The destructor clears it only when it still points
// at the form being destroyed, so an old form going away does not wipe the pointer to a newer one.
TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade = nullptr;

// Looks a sub-tab up by its kind rather than by its position, since the same kind sits at
// different positions from bank to bank. The two vectors are parallel: tipos[i] is the kind of
// subs[i]. The result is null when the bank has no such sub-tab, so a caller must either test it
// or know the bank's row in kAbas.
TTabSheet* Aba::sub(Sub k) const {
  for (std::size_t i = 0; i < tipos.size(); ++i)
    if (tipos[i] == k) return subs[i];
  return nullptr;
}

// Uses find instead of operator[] so that asking for an absent panel adds no empty entry to the
// map. Null is a normal answer: the PagFor and HSBC tabs have no favoured panel, and a bank
// without a row in kInss has no payment-code panel.
TPanel* Aba::painel(unsigned k) const {
  auto it = paineis.find(k);
  return it == paineis.end() ? nullptr : it->second;
}

namespace {

// One sub-tab: component name, caption and kind. The kind is what the code searches by through
// Aba::sub; the name must be unique within the form, because Controle finds components by name.
struct SubDef {
  const char* nome;
  const char* caption;
  Sub tipo;
};

/// A bank tab: the paying bank (237 by its layout), its sheet, sub-tab page control and sub-tabs, the
/// suffix of its panels and edits; in PageControl1's order.
struct AbaDef {
  // Not a unique key: 237 appears twice, and cnab240 tells the two rows apart.
  int banco;
  // -1 fits any layout, 0 fits every layout text except "CNAB 240", and 1 fits "CNAB 240" alone.
  // The value 0 also serves monta as the mark of the PagFor tab, which gets its own edits and no
  // favoured panel.
  int cnab240;
  const char* nome;
  const char* caption;
  const char* paginas;
  // Appended to the names of the generated controls and compared, case included, with the suffixes
  // in kContasFavorecido and kInss. Changing it renames controls that other code finds by name and
  // can detach the bank from those tables.
  const char* sufixo;
  // Must hold at least one entry, because monta puts the value and the launch form on the first
  // sub-tab through subs.front().
  std::initializer_list<SubDef> subs;
};

constexpr const char* kCredito = "Crédito em Conta Corrente";
constexpr const char* kLiquidacao = "Liquidação de Títulos em Carteira de Cobrança";
constexpr const char* kContas = "Contas e Tributos com Código de Barras";

// The row order is part of the contract: monta later takes banks by index, for example m_abas[2]
// for Banco do Brasil, m_abas[8] for Bradesco CNAB 240 and m_abas[11] for Banrisul. A row inserted
// in the middle shifts those indexes and puts the service-type groups on the wrong bank, so a new
// bank goes at the end.
const AbaDef kAbas[] = {
    {237, 0, "TabBradesco", "Bradesco", "PageControl2", "PagFor",
     {{"TabSheet_cc", kCredito, Sub::Credito},
      {"TabSheet_doc", "DOC - Documento de Ordem de Crédito", Sub::Doc},
      {"TabSheet_terceiro", "Título de Terceiro", Sub::Terceiro},
      {"TabSheet_ChequeOp", "Cheque OP", Sub::ChequeOp},
      {"TabDDA", "Rastreamento de Títulos (DDA)", Sub::Dda}}},
    {399, -1, "TabHSBC", "HSBC", "PageControl3", "HSBC",
     {{"TabSheet1", kCredito, Sub::Credito},
      {"TabSheet2", "Liquidação de Títulos em Carteira de Cobrança no HSBC", Sub::Liquidacao}}},
    {1, -1, "TabBrasil", "Banco do Brasil", "pgFormaLancBB", "BB",
     {{"TabCreditoCCBB", kCredito, Sub::Credito},
      {"TabDupBancariaBB", kLiquidacao, Sub::Liquidacao},
      {"TabTributoBB", "Tributo", Sub::Tributo}}},
    {356, -1, "TabReal", "Banco Real", "pgFormaLancReal", "Real",
     {{"TabCreditoCCReal", kCredito, Sub::Credito},
      {"TabDupBancariaReal", kLiquidacao, Sub::Liquidacao},
      {"TabTributoReal", "Tributo ", Sub::Tributo},
      {"TabIpvaReal", "Ipva", Sub::Ipva}}},
    {409, -1, "TabUnibanco", "Unibanco", "pgFormaLancUnb", "Unb",
     {{"TabCreditoCCUnb", kCredito, Sub::Credito},
      {"TabDupBancariaUnb", kLiquidacao, Sub::Liquidacao},
      {"TabTributoUnb", "Tributo ", Sub::Tributo}}},
    {745, -1, "TabCitibank", "CitiBank", "pgFormaLancCtb", "Ctb",
     {{"TabCreditoCCCtb", kCredito, Sub::Credito}, {"TabDupBancariaCtb", kLiquidacao, Sub::Liquidacao}}},
    {341, -1, "TabItau", "Itaú", "pgFormaLancItau", "Itau",
     {{"TabCreditoCCItau", kCredito, Sub::Credito},
      {"TabDupBancariaItau", kLiquidacao, Sub::Liquidacao},
      {"TabTributoItau", "Tributo ", Sub::Tributo},
      {"TabIpvaItau", "Ipva", Sub::Ipva},
      {"tbPIX", "Pix", Sub::Pix}}},
    {33, -1, "TabSantander", "Santander", "pgFormaLancSantander", "Santander",
     {{"TabCreditoCCSantander", kCredito, Sub::Credito},
      {"TabDupBancariaSantander", kLiquidacao, Sub::Liquidacao},
      {"TabTributoSantander", "Tributo ", Sub::Tributo},
      {"TabIpvaSantander", "Ipva", Sub::Ipva},
      {"TabContasTributosComCodigoBarrasSantander", kContas, Sub::ContasBarras}}},
    {237, 1, "TabBradescoCNAB240", "Bradesco", "pgFormaLancBradesco", "Bradesco",
     {{"TabCreditoCCBradesco", kCredito, Sub::Credito},
      {"TabDupBancariaBradesco", kLiquidacao, Sub::Liquidacao},
      {"TabTributoBradesco", "Tributo ", Sub::Tributo},
      {"TabIpvaBradeco", "Ipva", Sub::Ipva},
      {"TabContasTributosComCodigoBarras", kContas, Sub::ContasBarras},
      {"TabPix", "Pix", Sub::Pix}}},
    {756, -1, "TbSSicoob", "SICOOB", "PgCSicoob", "Sicoob",
     {{"TbSCreditoCCSicoob", kCredito, Sub::Credito},
      {"TbSDupBancariaSicoob", kLiquidacao, Sub::Liquidacao},
      {"TbSContasTributosComCodigoBarrasSicoob", kContas, Sub::ContasBarras},
      {"TbSTributoSicoob", "Tributo ", Sub::Tributo}}},
    {637, -1, "tabSofisa", "Sofisa", "pgcSofisaTipoDocumentos", "Sofisa",
     {{"tabSofisaContaCorrente", kCredito, Sub::Credito},
      {"tabSofisaTT", kLiquidacao, Sub::Liquidacao},
      {"tabSofisaContasTributosComCodigoBarras", kContas, Sub::ContasBarras},
      {"tabSofisaTributo", "Tributo", Sub::Tributo},
      {"tabSofisaPIX", "PIX", Sub::Pix}}},
    {41, -1, "tabBanrisul", "Banrisul", "pgcBanrisulTipoDocumentos", "Banrisul",
     {{"tabBanrisulContaCorrente", kCredito, Sub::Credito},
      {"tabBanrisulTT", kLiquidacao, Sub::Liquidacao},
      {"tabBanrisulContasTributosComCodigoBarras", kContas, Sub::ContasBarras},
      {"tabBanrisulTributo", "Tributo", Sub::Tributo}}},
    {422, -1, "tabSafra", "Safra", "pgcSafraTipoDocumentos", "Safra",
     {{"tabSafraContaCorrente", kCredito, Sub::Credito}, {"tabSafraTitulo", kLiquidacao, Sub::Liquidacao}}},
};

/// The favoured account edits of a bank tab's credit sub-tab: bank, its search, agency, digit, account, digit.
struct ContaDef {
  // Matches AbaDef::sufixo exactly. PagFor and HSBC have no row here; monta gives them their own
  // account edits after the table pass.
  const char* sufixo;
  const char *banco, *pesquisa, *agencia, *digitoAgencia, *conta, *digitoConta;
};
// The names follow no common pattern (Sicoob's bank edit is DBEdit156 and its search
// SpeedButton29), which is why they are listed instead of being composed from the suffix. FormShow
// finds several of these search buttons by name to lock them.
constexpr ContaDef kContasFavorecido[] = {
    {"BB", "dbeCodBancoForn", "psqBancoBB1", "dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB", "dbDigCcFornBB"},
    {"Real", "dbeCodBancoFornReal", "psqBancoReal1", "dbAgFornReal", "dbDigAgFornReal", "dbCcFornReal",
     "dbDigCcFornReal"},
    {"Unb", "dbeCodBancoFornUnb", "psqBancoUnb1", "dbAgFornUnb", "dbDigAgFornUnb", "dbCcFornUnb", "dbDigCcFornUnb"},
    {"Ctb", "dbeCodBancoFornCtb", "psqBancoCtb1", "dbAgFornCtb", "dbDigAgFornCtb", "dbCcFornCtb", "dbDigCcFornCtb"},
    {"Itau", "dbeCodBancoFornItau", "psqBancoItau1", "dbAgFornItau", "dbDigAgFornItau", "dbCcFornItau",
     "dbDigCcFornItau"},
    {"Santander", "dbeCodBancoFornSantander", "psqBancoSantander1", "dbAgFornSantander", "dbDigAgFornSantander",
     "dbCcFornSantander", "dbDigCcFornSantander"},
    {"Bradesco", "dbeCodBancoFornBradesco", "psqBancoBradesco", "dbAgFornBradesco", "dbDigAgFornBradesco",
     "dbCcFornBradesco", "dbDigCcFornBradesco"},
    {"Sicoob", "DBEdit156", "SpeedButton29", "dbAgFornSicoob", "dbDigAgFornSicoob", "dbCcFornSicoob",
     "dbDigCcFornSicoob"},
    {"Sofisa", "edtSofisaBancoFornecedor", "btnSofisaBancoFornecedor", "dbAgFornSofisa", "dbDigAgFornSofisa",
     "dbCcFornSofisa", "dbDigCcFornSofisa"},
    {"Banrisul", "edtBanrisulBancoFornecedor", "btnBanrisulBancoFornecedor", "dbAgFornBanrisul",
     "dbDigAgFornBanrisul", "dbCcFornBanrisul", "dbDigCcFornBanrisul"},
    {"Safra", "edtSafraBancoFornecedor", "btnSafraBancoFornecedor", "dbAgFornSafra", "dbDigAgFornSafra",
     "dbCcFornSafra", "dbDigCcFornSafra"},
};

/// A tribute panel kind: its name (before the suffix), caption and column.
struct PainelDef {
  // The key under which the panel is stored in Aba::paineis, and so the value to pass to
  // Aba::painel.
  unsigned tipo;
  // Has to start with a three-letter prefix: monta drops the first three characters to name the
  // edit, so "pnlHonorario" on the Itaú tab gives the panel pnlHonorarioItau and the edit
  // dbeHonorarioItau.
  const char* nome;
  const char* caption;
  const char* coluna;
};
// The order sets the position on the sub-tab, since monta stacks the panels from top to bottom and
// then moves on to a second column.
constexpr PainelDef kPaineisTributo[] = {
    {pn::Exercicio, "pnlDataExercicio", "Exercício", "EXERCICIO"},
    {pn::Parcela, "pnlParcelaTributo", "Nº Parcela", "NUMERO_PARCELA_NOTIFICACAO"},
    {pn::Receita, "pnlReceitaTributo", "Receita Bruta Acumulada", "VALOR_RECEITA_BRUTA_ACUMULADA"},
    {pn::OutrasEntidades, "pnlValorOutrasEntidades", "Valor Outras Entidades", "VALOR_OUTRAS_ENTIDADES"},
    {pn::InscricaoEstadual, "pnlIeTributo", "Inscrição Estadual", "INSCRICAO_ESTADUAL"},
    {pn::DividaAtiva, "pnlDividaAtivaTributo", "Dívida Ativa", "CODIGO_DIVIDA_ATIVA"},
    {pn::TipoServicoTributo, "pnlTipoServicoTributo", "Tipo de Serviço", "FINALIDADE_DOC"},
    {pn::Honorario, "pnlHonorario", "Honorários", "VALOR_HONORARIO"},
    {pn::Referencia, "pnlNumReferencia", "Nº Referência", "NUMERO_REFERENCIA_TRIBUTO"},
};

/// The tribute payment-code edit and its lookup per bank (the rest have none).
struct InssDef {
  // Compared with the bank tab's suffix; a bank that is missing here gets no payment-code panel,
  // and painel(CodigoInss) then returns null for it.
  const char* sufixo;
  const char* painel;
  const char* edit;
  const char* botao;
};
constexpr InssDef kInss[] = {
    {"Itau", "pnlCodigoPagamento", "dbtCodigoPagamentoItau", "psqCodigoPagamentoItau"},
    {"Bradesco", "pnlCodigoPagamentoBradesco", "dbtCodigoPagamentoBradesco", "psqCodigoPagamentoBradesco"},
    {"Sicoob", "pnlCodigoPagamentoSicoob", "Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob"},
    {"Sofisa", "pnlCodigoPagamentoSofisa", "edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento"},
    {"Banrisul", "pnlCodigoPagamentoBanrisul", "edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento"},
};

// A choice of a radio group: the caption is what the user sees, the value is the text kept in the
// column. Leading zeros count, as "01" and "1" are different texts.
struct Opcao {
  const char* caption;
  const char* valor;
};

}  // namespace

// monta runs first because it creates the tabs and fills m_abas. FormShow resets controls by name,
// such as ed_Codigo_Barra, that monta does not create; they have to exist before the form is first
// shown, or Controle throws.
TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(TF_Titulo_Pagar_Detalhe& editor)
    : TF_DetailGrid2(&editor), m_editor(editor) {
  SetName("F_Titulo_Pagar_Detalhe_Modalidade");
  SetCaption("Modalidade de Pagamento");
  SetBounds(0, 0, 820, 600);
  monta();
  montaTributos();
  montaLancamentos();
  montaListas();
  montaFavorecido();
  montaCodBarras();
  montaLeitor();
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

TF_Titulo_Pagar_Detalhe_Modalidade::~TF_Titulo_Pagar_Detalhe_Modalidade() {
  fechaLeitor();
  if (F_Titulo_Pagar_Detalhe_Modalidade == this) F_Titulo_Pagar_Detalhe_Modalidade = nullptr;
}

// The data source and the row belong to the detail editor, so what is typed here goes straight
// into the editor's own modality dataset. Nothing is copied back when this form closes.
platform::db::TDataSource* TF_Titulo_Pagar_Detalhe_Modalidade::ds() const { return m_editor.DS_Titulo_Modalidade; }
TQuery& TF_Titulo_Pagar_Detalhe_Modalidade::row() const { return *m_editor.Q_Titulo_Modalidade; }

// Turns a wrong or missing name into an exception that carries the name, instead of a null pointer
// that fails later. A component that exists but is not a visual control is refused in the same
// way.
TControl& TF_Titulo_Pagar_Detalhe_Modalidade::Controle(std::string_view nome) const {
  auto* c = dynamic_cast<TControl*>(FindComponent(nome));
  if (!c) throw EComponentError("F_Titulo_Pagar_Detalhe_Modalidade: no control " + std::string(nome));
  return *c;
}

// For bank 237 the layout decides: with leiaute_pagfor "CNAB 240" the row with cnab240 1 matches,
// and with any other text, the empty one included, the PagFor row does. An unlisted bank, or the
// -1 that MostraTabBanco uses for no bank, gives null. The pointer refers into m_abas and holds as
// long as that vector is not resized.
const Aba* TF_Titulo_Pagar_Detalhe_Modalidade::AbaDoBanco(int banco) const {
  for (const Aba& a : m_abas)
    if (a.banco == banco && (a.cnab240 < 0 || (a.cnab240 == 1) == (leiaute_pagfor == "CNAB 240"))) return &a;
  return nullptr;
}

// Builds in two passes. The loop over kAbas makes what the banks have in common, with names
// composed from the suffix; the code after it adds what is peculiar to each bank, finding the
// finished sub-tabs by name or by index. The second pass therefore depends on the first having
// created every tab.
void TF_Titulo_Pagar_Detalhe_Modalidade::monta() {
  platform::db::TDataSource* fonte = ds();
  auto rotulo = [this](TWinControl* p, const char* texto, int x, int y, TWinControl* alvo = nullptr) {
    auto* l = core::CriaControle<TLabel>(this, p, "", x, y, 130, 14);
    l->SetCaption(texto);
    l->FocusControl = alvo;
    return l;
  };
  // Here y is the top of the caption; the edit itself sits 14 pixels lower. Captions and edits of
  // one line thus share a single y, and botao applies the same shift to stay level with the edit.
  auto campo = [&](TWinControl* p, const std::string& nome, const char* coluna, const char* caption, int x, int y,
                   int w = 90) {
    auto* e = core::CriaCampo<TDBEdit>(this, p, nome.c_str(), fonte, coluna, x, y + 14, w, 21);
    // The label is created after the edit, and two places below rely on that: they take the
    // parent's last child right after calling campo to get hold of the label. Another control
    // created in between would break them.
    rotulo(p, caption, x, y, e);
    return e;
  };
  auto painel = [&](TWinControl* p, const std::string& nome, int x, int y, int w, int h) {
    auto* c = core::CriaControle<TPanel>(this, p, nome.c_str(), x, y, w, h);
    c->SetCaption("");
    return c;
  };
  auto grupo = [&](TWinControl* p, const std::string& nome, const char* coluna, const char* caption,
                   std::initializer_list<Opcao> opcoes, int x, int y, int w = 260, platform::db::TDataSource* d = nullptr) {
    // The height follows the number of choices: two give 24 + 36 = 60 pixels, fifteen give 294. An
    // empty list gives 24, so callers that add their choices afterwards must set the height
    // themselves.
    auto* g = core::CriaCampo<TDBRadioGroup>(this, p, nome.c_str(), d ? d : fonte, coluna, x, y, w,
                                             24 + 18 * int(opcoes.size()));
    g->SetCaption(caption);
    // Items and Values are filled in step, because choice i stores Values[i]. Adding to one
    // without the other would shift what is saved.
    for (const Opcao& o : opcoes) {
      g->Items().Add(o.caption);
      g->Values.push_back(o.valor);
    }
    return g;
  };
  auto botao = [&](TWinControl* p, const std::string& nome, int x, int y, const char* dica = "") {
    auto* b = core::CriaControle<TSpeedButton>(this, p, nome.c_str(), x, y + 14, 23, 22);
    b->SetHint(dica);
    return b;
  };

  // the paying bank
  pnlBanco = painel(this, "Panel2", 0, 40, 820, 44);
  DBEdit2 = campo(pnlBanco, "DBEdit2", "CODIGO_BANCO_MODALIDADE", "Banco", 4, 2, 60);
  SpeedButton6 = botao(pnlBanco, "SpeedButton6", 66, 2, "Pesquisa Banco");
  SpeedButton7 = botao(pnlBanco, "SpeedButton7", 92, 2, "Cadastrar Bancos");
  DBText2 = core::CriaCampo<TDBText>(this, pnlBanco, "DBText2", fonte, "BANCO_MODALIDADE", 120, 18, 300, 17);
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  SpeedButton7->OnClick = [this](TObject*) { core::CadastroBancos()(this); };
  B_AtualizaCadForn = core::forms::NovoBotao(*this, *ToolBar1, "B_AtualizaCadForn", "&Atualizar Fornecedor",
                                             "Atualizar dados de conta corrente no cadastro do fornecedor", 130);
  B_Leitor = core::forms::NovoBotao(*this, *ToolBar1, "B_Leitor", "&Leitor",
                                    "Possibilita configurar o Dispositivo Óptico (Leitor CodBar)", 80);

  PageControl1 = core::CriaControle<TPageControl>(this, this, "PageControl1", 0, 86, 820, 510);
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
  for (const AbaDef& def : kAbas) {
    Aba a;
    a.banco = def.banco;
    a.cnab240 = def.cnab240;
    a.sufixo = def.sufixo;
    a.aba = core::CriaAba(this, PageControl1, def.nome, def.caption);
    // False for HSBC and for the PagFor tab, whose favoured data is not in a shared panel. With
    // the panel, the sub-tabs start at 96 and are 374 high; without it they start at 0 and take
    // the full 470.
    const bool temFavorecido = def.banco != 399 && def.cnab240 != 0;
    const int topo = temFavorecido ? 96 : 0;
    if (temFavorecido) {
      // the favoured panel with its data panel nested
      const std::string s = def.sufixo;
      auto* fav = painel(a.aba, "pnlFavorecido" + s, 0, 0, 812, 94);
      const bool lista = s == "Sofisa" || s == "Banrisul" || s == "Safra";
      campo(fav, lista ? "edt" + s + "Favorecido" : "dbeRazaoFavorecido" + s, "RAZAO_SOCIAL_FAVORECIDO", "Favorecido",
            4, 2, 360);
      // Sicoob's panel has a name outside the pattern. Code that needs it for any bank should go
      // through painel(DadosFavorecido), which is keyed by kind and not by name.
      auto* dados = painel(fav, s == "Sicoob" ? "PnlFavorecidoCPF_CNPJSicoob" : "pnlDadosFavorecido" + s, 0, 40,
                           810, 52);
      auto* tp = grupo(dados, s == "BB" || s == "Real" ? "rgTipoPessoa" + s : "rgTipoPessoaFavorecido" + s,
                       "TIPO_PESSOA_FAVORECIDO", "Tipo Pessoa", {{"Física", "F"}, {"Jurídica", "J"}}, 4, 0, 160);
      tp->Columns = 2;
      tp->SetHeight(50);
      campo(dados, "dbeCnpjCpfFavorecido" + s, "CNPJ_CPF_FAVORECIDO", "CNPJ/CPF", 170, 0, 160);
      a.paineis[pn::Favorecido] = fav;
      a.paineis[pn::DadosFavorecido] = dados;
    }
    a.paginas = core::CriaControle<TPageControl>(this, a.aba, def.paginas, 0, topo, 812, 470 - topo);
    // Both vectors grow together in each turn, which is what lets Aba::sub use one index for the
    // two.
    for (const SubDef& s : def.subs) {
      a.subs.push_back(core::CriaAba(this, a.paginas, s.nome, s.caption));
      a.tipos.push_back(s.tipo);
    }
    // the value and launch form of every bank on its first sub-tab; PagFor's and HSBC's have their own names
    TTabSheet* primeira = a.subs.front();
    const std::string s = def.sufixo;
    if (def.cnab240 == 0) {
      DBEdit1 = campo(primeira, "DBEdit1", "VALOR", "Valor", 4, 2);
      DBComboBox1 = core::CriaCampo<TDBComboBox>(this, primeira, "DBComboBox1", fonte, "DESCRICAO_MODALIDADE", 100,
                                                 16, 300, 21);
      rotulo(primeira, "Modalidade", 100, 2, DBComboBox1);
    } else if (def.banco == 399) {
      DBEdit3 = campo(primeira, "DBEdit3", "VALOR", "Valor", 4, 2);
      DBComboBox2 = core::CriaCampo<TDBComboBox>(this, primeira, "DBComboBox2", fonte, "DESCRICAO_MODALIDADE", 100,
                                                 16, 300, 21);
      rotulo(primeira, "Modalidade", 100, 2, DBComboBox2);
    } else {
      campo(primeira, "dbeValor" + s, "VALOR", "Valor", 4, 2);
      // the database-listed banks choose by a lookup (U_Titulo_Pagar_Detalhe_Modalidade_Listas.cpp)
      const bool lista = def.banco == 41 || def.banco == 422 || def.banco == 637 || def.banco == 756;
      // Two banks depart from the pattern: Banco do Brasil has no suffix and Bradesco has a prefix
      // of its own. The others compose it, so Itaú gives dbFormaLancamentoItau. The name is used
      // only when the bank is not one of the database-listed four.
      const std::string nome = s == "BB" ? std::string("dbFormaLancamento")
                               : s == "Bradesco" ? std::string("DBCBFormaLancamentoBradesco")
                                                 : "dbFormaLancamento" + s;
      if (!lista)
        rotulo(primeira, "Forma de Lançamento", 100, 2,
               core::CriaCampo<TDBComboBox>(this, primeira, nome.c_str(), fonte, "DESCRICAO_MODALIDADE", 100, 16,
                                            300, 21));
    }
    for (const ContaDef& c : kContasFavorecido) {
      // A bank whose suffix is not in the table simply gets no account edits here; no error is
      // raised.
      if (s != c.sufixo) continue;
      campo(primeira, c.banco, "CODIGO_BANCO_FORNECEDOR", "Banco Favorecido", 4, 42, 60);
      botao(primeira, c.pesquisa, 66, 42, "Pesquisa Banco");
      campo(primeira, c.agencia, "CODIGO_AGENCIA_FORNECEDOR", "Agência", 100, 42, 70);
      campo(primeira, c.digitoAgencia, "DIGITO_AGENCIA_FORNECEDOR", "Dígito Agência", 176, 42, 40);
      campo(primeira, c.conta, "CONTA_CORRENTE_FORNECEDOR", "Conta Corrente", 266, 42, 110);
      campo(primeira, c.digitoConta, "DIGITO_CONTA_FORNECEDOR", "Dígito Conta", 382, 42, 40);
    }
    // Skipped for the tabs without a tribute sub-tab: PagFor, HSBC, Citibank and Safra. Their
    // panel map then has no tribute entries, and painel returns null for those kinds.
    if (TTabSheet* t = a.sub(Sub::Tributo)) {
      int y = 84;
      for (const PainelDef& p : kPaineisTributo) {
        // Fills a left column and then a right one. With y starting at 84 and growing by 44, the
        // first six panels stand at 84 to 304 on the left; the seventh reaches y = 348, which is
        // past 340, and moves to x = 404 and y = 348 - 280 = 68.
        auto* c = painel(t, p.nome + s, 4 + (y > 340 ? 400 : 0), y > 340 ? y - 280 : y, 390, 40);
        // Three banks name the reference edit differently: dbeReferenciaTributo for Real, and
        // dbeReferenciaTributo plus the suffix for Santander and Unibanco. Elsewhere the general
        // rule applies, as in dbeNumReferenciaItau. Code that wants the edit for any bank can use
        // Aba::referencia.
        const bool referenciaEdit = p.tipo == pn::Referencia && (s == "Real" || s == "Santander" || s == "Unb");
        auto* e = campo(c, referenciaEdit ? (s == "Real" ? std::string("dbeReferenciaTributo") : "dbeReferenciaTributo" + s)
                                          : "dbe" + std::string(p.nome + 3) + s,
                        p.coluna, p.caption, 4, 0, 200);
        if (p.tipo == pn::Referencia) a.referencia = e;
        // Takes the label campo has just added as the panel's last child. The cast gives null if
        // that child is something else, which is why the naming after the loop tests the pointer.
        if (p.tipo == pn::Exercicio) a.lblExercicio = dynamic_cast<TLabel*>(c->Controls(c->ControlCount() - 1));
        a.paineis[p.tipo] = c;
        y += 44;
      }
      // rotulo creates its labels without a name, so this one gets its name here and can then be
      // found through FindComponent as well as through the Aba.
      if (a.lblExercicio) a.lblExercicio->SetName(("lblExercicio" + s).c_str());
      auto* fgts = painel(t, "pnlFGTS" + s, 404, 300, 390, 130);
      campo(fgts, "dbeIdFgts" + s, "ID_FGTS", "Identificador FGTS", 4, 0, 160);
      campo(fgts, "dbeLacreConectSocial" + s, "NUMERO_LACRE_CONECT_SOCIAL", "Lacre Conectividade Social", 4, 40, 160);
      campo(fgts, "dbeDigitoLacre" + s, "DIGITO_LACRE_CONECT_SOCIAL", "Dígito Lacre", 4, 80, 60);
      a.paineis[pn::Fgts] = fgts;
      for (const InssDef& d : kInss) {
        if (s != d.sufixo) continue;
        auto* c = painel(t, d.painel, 404, 40, 390, 40);
        campo(c, d.edit, "CODIGO_PARAMETRO_PAG_INSS", "Código Pagamento", 4, 0, 80);
        botao(c, d.botao, 86, 0, "Pesquisa Código Pagamento");
        core::CriaCampo<TDBText>(this, c, ("dbtDescricaoInss" + s).c_str(), fonte, "DESCRICAO_PARAMETRO_PAG_INSS", 112,
                                 18, 270, 17);
        a.paineis[pn::CodigoInss] = c;
      }
    }
    // From here on m_abas must not grow: the references taken below, such as bb and itau, point
    // into the vector, and an insertion could move its elements.
    m_abas.push_back(std::move(a));
  }

  // A missing name throws inside Controle, but a component of another class gives a null pointer,
  // so the names passed here must be those of tab sheets.
  auto aba = [&](std::string_view nome) { return dynamic_cast<TTabSheet*>(&Controle(nome)); };
  // Bradesco PagFor
  PageControl2 = dynamic_cast<TPageControl*>(&Controle("PageControl2"));
  TabSheet_cc = aba("TabSheet_cc");
  TabSheet_doc = aba("TabSheet_doc");
  TabSheet_terceiro = aba("TabSheet_terceiro");
  TabSheet_ChequeOp = aba("TabSheet_ChequeOp");
  TabDDA = aba("TabDDA");
  // FormShow calls this edit's OnExit by hand when it holds text and the launch form is neither 45
  // nor 47, so the handler must also work when the user has not been in the field.
  DBEdit19 = campo(TabSheet_cc, "DBEdit19", "CODIGO_BANCO_FORNECEDOR", "Banco Favorecido", 4, 42, 60);
  botao(TabSheet_cc, "SpeedButton2", 66, 42, "Pesquisa Banco");
  campo(TabSheet_cc, "DBEdit21", "CODIGO_AGENCIA_FORNECEDOR", "Agência", 100, 42, 70);
  campo(TabSheet_cc, "DBEdit22", "CONTA_CORRENTE_FORNECEDOR", "Conta Corrente", 176, 42, 110);
  campo(TabSheet_cc, "DBEdit32", "RAZAO_SOCIAL_FAVORECIDO", "Favorecido", 4, 82, 300);
  campo(TabSheet_cc, "DBEdit24", "CNPJ_CPF_FAVORECIDO", "CNPJ/CPF", 310, 82, 160);
  // Not bound to any column: its text does not follow the row, and montaPagFor blanks it for
  // launch form 01.
  Edit1 = core::CriaControle<TEdit>(this, TabSheet_cc, "Edit1", 4, 136, 300, 21);
  rotulo(TabSheet_cc, "Instrução", 4, 122, Edit1);
  AdrockRadioGroup5 = grupo(TabSheet_cc, "AdrockRadioGroup5", "TIPO_DOCUMENTO", "Tipo Documento",
                            {{"01- Nota Fiscal / Fatura", "01"}, {"02 - Fatura", "02"}, {"03 - Nota Fiscal", "03"},
                             {"04 - Duplicata", "04"}, {"05 - Outros", "05"}},
                            320, 122, 200);
  lblTipoDocumento = rotulo(TabSheet_cc, "Tipo de Documento", 320, 108, AdrockRadioGroup5);
  dtHoraConsultaSaldo =
      core::CriaCampo<TDBTimeEdit>(this, TabSheet_cc, "dtHoraConsultaSaldo", fonte, "HORA_CONSULTA_SALDO", 540, 136, 60, 21);
  lblHoraConsultaSaldo = rotulo(TabSheet_cc, "Hora Consulta Saldo", 540, 122, dtHoraConsultaSaldo);
  campo(TabSheet_doc, "DBEdit26", "CODIGO_BANCO_FORNECEDOR", "Banco Favorecido", 4, 42, 60);
  botao(TabSheet_doc, "SpeedButton3", 66, 42, "Pesquisa Banco");
  AdrockRadioGroup2 = grupo(TabSheet_doc, "AdrockRadioGroup2", "CAMPO_LIVRE", "Tipo DOC/TED",
                            {{"C (Outra Titularidade)", "C"}, {"D (Mesma Titularidade)", "D"}}, 4, 84, 200);
  AdrockRadioGroup3 = grupo(TabSheet_doc, "AdrockRadioGroup3", "FINALIDADE_DOC", "Finalidade",
                            {{"Crédito em Conta Corrente", "1"},
                             {"Pagamento de Aluguel/Condomínio", "2"},
                             {"Pagamento de Duplicata/Títulos", "3"},
                             {"Pagamento de Dividendos", "4"},
                             {"Pagamento de Mensalidade Escolar", "5"},
                             {"Pagamento de Salários", "6"},
                             {"Pagamento a Fornecedores", "7"},
                             {"Operações de Câmbio/Fundos/Bolsa de Valores", "8"},
                             {"Repasse de Arrecadação/Pagamento de Tributos", "9"},
                             {"Transferência Internacional em Real", "10"},
                             {"DOC para Poupança", "11"},
                             {"DOC para Depósito Judicial", "12"},
                             {"Pensão Alimentícia", "13"},
                             {"Restituição de Imposto de Renda", "14"},
                             {"Outros", "99"}},
                            220, 84, 240);
  AdrockRadioGroup4 = grupo(TabSheet_doc, "AdrockRadioGroup4", "FINALIDADE_DOC", "Finalidade do Título",
                            {{"Crédito em Conta Corrente", "1"}, {"DOC para Depósito Judicial", "12"}}, 470, 84, 240);
  // This group works on FINALIDADE_DOC of the title, not of the modality row that
  // AdrockRadioGroup3 writes to, although the column name is the same. Without the title form it
  // stays unbound.
  AdrockRadioGroup4->SetDataSource(F_Titulo_Pagar ? F_Titulo_Pagar->DS_TituloPagar : nullptr);
  // Decides by the stored CAMPO_LIVRE and not by the group's index: "D" shows the title's purpose
  // group, while anything else, an empty value or a closed dataset included, shows the ordinary
  // one. Exactly one of the two is visible afterwards, and they overlap in meaning, so both lines
  // must stay together. montaPagFor fires this handler to set the state at show.
  AdrockRadioGroup2->OnClick = [this](TObject*) {
    const std::string v = row().Active() ? row().FieldByName("CAMPO_LIVRE").AsString() : "";
    AdrockRadioGroup3->SetVisible(v != "D");
    AdrockRadioGroup4->SetVisible(v == "D");
  };
  dtHoraConsultaSaldoDoc = core::CriaCampo<TDBTimeEdit>(this, TabSheet_doc, "dtHoraConsultaSaldoDoc", fonte,
                                                        "HORA_CONSULTA_SALDO", 540, 56, 60, 21);
  lblHoraConsultaSaldoDoc = rotulo(TabSheet_doc, "Hora Consulta Saldo", 540, 42, dtHoraConsultaSaldoDoc);
  edBanco = campo(TabSheet_terceiro, "edBanco", "CODIGO_BANCO_FORNECEDOR", "Banco do Título", 4, 42, 60);
  botao(TabSheet_terceiro, "B_Banco_Pagfor", 66, 42, "Pesquisa Banco");
  Panel14 = painel(TabDDA, "Panel14", 0, 40, 800, 200);
  // DBEdit117 edits CAMPO_LIVRE, the same column that holds the C or D of the DOC/TED choice on
  // the DOC page; the two pages share that storage.
  for (auto [nome, coluna, caption, y] :
       {std::tuple{"DBEdit116", "MOEDA", "Moeda", 0}, std::tuple{"DBEdit117", "CAMPO_LIVRE", "Campo Livre", 40},
        std::tuple{"DBEdit118", "DIGITO_CODIGO_BARRA", "Dígito Código de Barras", 80},
        std::tuple{"DBEdit119", "RECONHECIMENTO_DIVIDA", "Reconhecimento da Dívida", 120},
        std::tuple{"DBEdit120", "CODIGO_MOTIVO_ALEGACAO", "Motivo da Alegação", 160}})
    campo(Panel14, nome, coluna, caption, 4, y, 200);
  // Zeroing the key swallows it, so the launch form cannot be typed over or changed by keyboard.
  // The KeyPress handler is needed as well, since characters arrive through that event.
  DBComboBox1->OnKeyDown = [](TObject*, WORD& key, TShiftState) { key = 0; };
  DBComboBox1->OnKeyPress = [](TObject*, char& key) { key = 0; };

  // HSBC
  PageControl3 = dynamic_cast<TPageControl*>(&Controle("PageControl3"));
  TabSheet1 = aba("TabSheet1");
  TabSheet2 = aba("TabSheet2");
  DBEdit7 = campo(TabSheet1, "DBEdit7", "CODIGO_AGENCIA_FORNECEDOR", "Agência", 4, 42, 70);
  DBEdit9 = campo(TabSheet1, "DBEdit9", "DIGITO_AGENCIA_FORNECEDOR", "Dígito Agência", 80, 42, 40);
  DBEdit8 = campo(TabSheet1, "DBEdit8", "CONTA_CORRENTE_FORNECEDOR", "Conta Corrente", 126, 42, 110);
  DBEdit10 = campo(TabSheet1, "DBEdit10", "DIGITO_CONTA_FORNECEDOR", "Dígito Conta", 242, 42, 40);
  DBEdit11 = campo(TabSheet1, "DBEdit11", "CODIGO_PARAMETRO_PAG_INSS", "Código Pagamento INSS", 4, 82, 80);
  // Reads the label that the previous campo call placed last on the sheet. It must stay directly
  // after that call: once the search button below is created, the last child may be another
  // control.
  lblCodigoInssHSBC = dynamic_cast<TLabel*>(TabSheet1->Controls(TabSheet1->ControlCount() - 1));
  SpeedButton9 = botao(TabSheet1, "SpeedButton9", 86, 82, "Pesquisa Código Pagamento");
  DBTextInssHSBC =
      core::CriaCampo<TDBText>(this, TabSheet1, "DBText5", fonte, "DESCRICAO_PARAMETRO_PAG_INSS", 112, 100, 300, 17);
  // The values have two digits here, "01" and "22", while PagFor's purpose group stores "1" for an
  // account credit in the same column. The lists cannot be exchanged between banks.
  AdrockDBRadioGroup12 = grupo(TabSheet1, "AdrockDBRadioGroup12", "FINALIDADE_DOC", "Finalidade",
                               {{"Crédito em Conta", "01"}, {"Pagamento de Tributos", "22"}}, 4, 124, 240);
  DBEdit13 = campo(TabSheet2, "DBEdit13", "CODIGO_BANCO_FORNECEDOR", "Banco do Título", 4, 42, 60);
  botao(TabSheet2, "SpeedButton10", 66, 42, "Pesquisa Banco");
  DBComboBox2->OnKeyDown = [](TObject*, WORD& key, TShiftState) { key = 0; };
  DBComboBox2->OnKeyPress = [](TObject*, char& key) { key = 0; };

  // service types, clearing houses and PIX of the bank tabs
  const Aba& bb = m_abas[2];
  auto* tipoServBB = painel(bb.sub(Sub::Credito), "pnlTipoServPagBB", 4, 84, 300, 70);
  grupo(tipoServBB, "rgTipoServicoBB", "FINALIDADE_DOC", "Tipo de Serviço",
        {{"Pagamento Fornecedor", "20"}, {"Pagamentos Diversos", "98"}}, 0, 0, 290);
  grupo(bb.sub(Sub::Liquidacao), "rgTipoServicoDupBB", "FINALIDADE_DOC", "Tipo de Serviço",
        {{"Pagamento Fornecedor", "20"}, {"Pagamentos Diversos", "98"}}, 4, 84);
  // The index is the position of the bank's row in kAbas, not a bank code; the same holds for the
  // other numbers used on m_abas in this method.
  const Aba& real = m_abas[3];
  grupo(real.sub(Sub::Credito), "rgCamaraCompensacaoReal", "CODIGO_COMPENSACAO", "Câmara de Compensação",
        {{"DOC", "700"}, {"TED", "018"}}, 4, 84, 200);
  grupo(real.sub(Sub::Credito), "rgTipoServicoReal", "FINALIDADE_DOC", "Tipo de Serviço",
        {{"Pagamento Fornecedor", "20"}, {"Pagamentos Diversos", "98"}}, 220, 84);
  grupo(real.sub(Sub::Liquidacao), "rgTipoServicoDupReal", "FINALIDADE_DOC", "Tipo de Serviço",
        {{"Pagamento Fornecedor", "20"}, {"Pagamentos Diversos", "98"}}, 4, 84);
  const Aba& unb = m_abas[4];
  grupo(unb.sub(Sub::Credito), "rgCamaraCompensacaoUnb", "CODIGO_COMPENSACAO", "Câmara de Compensação",
        {{"DOC", "700"}, {"TED", "018"}, {"TED Especial", "8"}}, 4, 84, 200);
  grupo(unb.sub(Sub::Credito), "rgTipoServicoUnb", "FINALIDADE_DOC", "Tipo de Serviço",
        {{"Pagamento Salários", "1"}, {"Pagamento de Fornecedores", "2"}, {"Pagamento de Terceiros", "3"},
         {"Serviços", "4"}, {"Ordem de Pagamento", "7"}, {"Cheque Administrativo", "8"}},
        220, 84);
  const Aba& ctb = m_abas[5];
  auto* filial = painel(ctb.sub(Sub::Credito), "pnlFilialCCCtb", 4, 84, 400, 40);
  dbeFilialCitiBank = campo(filial, "dbeFilialCitiBank", "CODIGO_FILIAL", "Filial", 4, 0, 60);
  psqFilialCitiBank = botao(filial, "psqFilialCitiBank", 66, 0, "Pesquisa Filial");
  lblFilialCitiBank = core::CriaControle<TLabel>(this, filial, "lblFilialCitiBank", 92, 18, 200, 14);
  lblFilialCitiBank->SetCaption("");
  const Aba& itau = m_abas[6];
  constexpr Opcao kServicoItau[] = {{"Dividendos", "10"},     {"Debêntures", "15"},        {"Fornecedores", "20"},
                                    {"Tributos", "22"},       {"Salários", "30"},          {"Fundos", "40"},
                                    {"Sinistros", "50"},      {"Despesas Viajante", "60"}, {"Representantes", "80"},
                                    {"Benefícios", "90"},     {"Diversos", "98"}};
  auto* rgItau = grupo(itau.sub(Sub::Credito), "rgTipoServicoItau", "FINALIDADE_DOC", "Tipo de Serviço", {}, 4, 84);
  // The choices live in an array because both the credit and the PIX sub-tab of Itaú use them, and
  // an array cannot be passed as grupo's initializer list. The group is therefore created empty,
  // filled here in step, and then given its height: 24 + 18 * 11 = 222. A new choice needs that 11
  // raised, here and for the PIX group.
  for (const Opcao& o : kServicoItau) {
    rgItau->Items().Add(o.caption);
    rgItau->Values.push_back(o.valor);
  }
  rgItau->SetHeight(24 + 18 * 11);
  const std::initializer_list<Opcao> kServicoDup = {{"Fornecedores", "20"}, {"Diversos", "98"}, {"Tributos", "22"}};
  grupo(itau.sub(Sub::Liquidacao), "rgTipoServicoDupItau", "FINALIDADE_DOC", "Tipo de Serviço", kServicoDup, 4, 84);
  // Created visible and hidden again at each FormShow before the bank tabs are set up.
  pnlPagadorItau = painel(itau.sub(Sub::Liquidacao), "pnlPagadorItau", 280, 84, 500, 160);
  campo(pnlPagadorItau, "dbeRazaoPagadorItau", "RAZAO_SOCIAL_PAGADOR", "Pagador", 4, 0, 300);
  campo(pnlPagadorItau, "dbeCnpjPagadorItau", "CNPJ_CPF_PAGADOR", "CNPJ/CPF Pagador", 4, 40, 160);
  campo(pnlPagadorItau, "dbeRazaoSacadorItau", "RAZAO_SOCIAL_SACADOR", "Sacador", 4, 80, 300);
  campo(pnlPagadorItau, "dbeCnpjSacadorItau", "CNPJ_CPF_SACADOR", "CNPJ/CPF Sacador", 4, 120, 160);
  TTabSheet* pixItau = itau.sub(Sub::Pix);
  // The four key types shared by Itaú and Bradesco. Banrisul has a list of its own with a fifth
  // type, "05", for payment to bank data.
  const std::initializer_list<Opcao> kChaves = {
      {"Telefone", "01"}, {"E-mail", "02"}, {"CPF/CNPJ", "03"}, {"Chave Aleatória", "04"}};
  grupo(pixItau, "cxTipoChave", "TIPO_CHAVE", "Tipo Chave", kChaves, 4, 42, 200);
  auto memo = [&](TWinControl* p, const char* nome, const char* coluna, const char* caption, int x, int y) {
    auto* m = core::CriaCampo<TDBMemo>(this, p, nome, fonte, coluna, x, y + 14, 360, 60);
    rotulo(p, caption, x, y, m);
    return m;
  };
  memo(pixItau, "memoChave", "CHAVE_PIX", "Chave PIX", 220, 42);
  memo(pixItau, "memoQRCode", "PIX_QRCODE", "PIX QR-Code", 220, 122);
  auto* rgPixItau = grupo(pixItau, "cxDBRG_itau_pix", "FINALIDADE_DOC", "Tipo de Serviço", {}, 4, 200);
  for (const Opcao& o : kServicoItau) {
    rgPixItau->Items().Add(o.caption);
    rgPixItau->Values.push_back(o.valor);
  }
  rgPixItau->SetHeight(24 + 18 * 11);
  const Aba& santander = m_abas[7];
  TTabSheet* ccSantander = santander.sub(Sub::Credito);
  grupo(painel(ccSantander, "pnlTipoContaSantander", 4, 84, 200, 70), "rgTipoContaSantander", "TIPO_CONTA",
        "Tipo de Conta", {{"Conta Corrente", "1"}, {"Conta Poupança", "2"}}, 0, 0, 190);
  grupo(painel(ccSantander, "pnlCamaraCompensacaoSantander", 210, 84, 200, 70), "rgCamaraCompensacaoSantander",
        "CODIGO_COMPENSACAO", "Câmara de Compensação",
        {{"TED CIP", "018"}, {"TED STR", "810"}, {"DOC", "700"}, {"TED CIP ou STR", "888"}}, 0, 0, 190);
  grupo(painel(ccSantander, "pnlTipoServicoSantander", 416, 84, 300, 70), "rgTipoServicoSantander", "FINALIDADE_DOC",
        "Tipo de Serviço", {{"Pagamento Fornecedor", "20"}, {"Pagamentos Diversos", "98"}}, 0, 0, 290);
  // Its parent is the bank tab and not a sub-tab, so the note stays in view whichever sub-tab is
  // active. It lies in the 96-pixel band above the sub-tabs, over the right part of the favoured
  // panel. The text comes from the title and is read-only here.
  pnlObservacao = painel(santander.aba, "pnlObservacao", 420, 0, 390, 94);
  auto* obs = core::CriaCampo<TDBMemo>(this, pnlObservacao, "edtObservacaoPagFor",
                                       F_Titulo_Pagar ? F_Titulo_Pagar->DS_TituloPagar : nullptr, "OBSERVACAO_PAGFOR",
                                       4, 16, 380, 70);
  obs->SetReadOnly(true);
  rotulo(pnlObservacao, "Observação Pagamento Eletrônico", 4, 2, obs);
  const Aba& bradesco = m_abas[8];
  constexpr Opcao kServicoBradesco[] = {
      {"Crédito em Conta Corrente", "01"}, {"Pagamento de Aluguel", "02"}, {"Pagamento de Duplicatas", "03"},
      {"Pagamento de Dividendos", "04"},   {"Pagamento de Mensalidades", "05"}, {"Pagamento de Fornecedores", "06"},
      {"Pagamento de Honorários", "07"},   {"Pagamento de Salários", "08"},   {"Pagamento de Tributos", "09"},
      {"Crédito em Poupança", "10"},       {"Pagamento de Benefícios", "11"}, {"Pagamento de Pensão", "12"},
      {"Pagamento de Concessionárias", "13"}, {"Tributos DARF", "16"},        {"Tributos GPS", "17"},
      {"Tributos GARE", "18"},             {"Tributos DARJ", "19"}};
  auto* rgBradesco =
      grupo(bradesco.sub(Sub::Credito), "rgTipoServicoBradesco", "FINALIDADE_DOC", "Tipo de Serviço", {}, 4, 84);
  // Same fill as for Itaú, with seventeen choices, hence the height of 24 + 18 * 17 = 330 set
  // after the loop.
  for (const Opcao& o : kServicoBradesco) {
    rgBradesco->Items().Add(o.caption);
    rgBradesco->Values.push_back(o.valor);
  }
  rgBradesco->SetHeight(24 + 18 * 17);
  grupo(bradesco.sub(Sub::Liquidacao), "rgTipoServicoDupBradesco", "FINALIDADE_DOC", "Tipo de Serviço", kServicoDup, 4,
        84);
  TTabSheet* pixBradesco = bradesco.sub(Sub::Pix);
  grupo(pixBradesco, "cxDBRG_tipo_chave_pix", "TIPO_CHAVE", "Tipo Chave", kChaves, 4, 42, 200);
  memo(pixBradesco, "DBM_chave_pix", "CHAVE_PIX", "Chave PIX", 220, 42);
  memo(pixBradesco, "DBM_pix_qrcode", "PIX_QRCODE", "PIX QR-Code", 220, 122);
  grupo(pixBradesco, "cxDBRG_tipo_do_pagamento", "FINALIDADE_DOC", "Tipo do Pagamento",
        {{" Crédito em Conta", "01"}, {" Pagamento de Fornecedores", "06"}}, 4, 200, 240);
  const Aba& banrisul = m_abas[11];
  // The order of the choices matters: pixBanrisulPermite recognises PIX by index 2. A choice
  // inserted before it would move the check to the wrong clearing house.
  rgpBanrisulCamaraCompensacao = grupo(banrisul.sub(Sub::Credito), "rgpBanrisulCamaraCompensacao",
                                       "CODIGO_COMPENSACAO", "Câmara de Compensação",
                                       {{"DOC", "700"}, {"TED", "018"}, {"PIX", "009"}}, 4, 84, 200);
  // The position counts here too. pixBanrisulPermite takes indexes 0 to 3 as types that need a key
  // and index 4, "05", as the one that does not.
  ckb_Banrisul_tipo_chave_pix = grupo(banrisul.sub(Sub::Credito), "ckb_Banrisul_tipo_chave_pix", "TIPO_CHAVE",
                                      "Tipo PIX",
                                      {{"Telefone", "01"}, {"E-mail", "02"}, {"CPF/CNPJ", "03"},
                                       {"Chave Aleatória", "04"}, {"Dados Bancários", "05"}},
                                      220, 84, 200);
  edt_Banrisul_chave_pix = memo(banrisul.sub(Sub::Credito), "edt_Banrisul_chave_pix", "CHAVE_PIX", "CHAVE PIX", 430, 84);
  // the page control's bold font, kept by these groups until their page shows
  PageControl1->Font().Style = fsBold;
  for (const char* g : {"rgTipoPessoaBB", "rgTipoPessoaReal", "rgCamaraCompensacaoReal", "rgTipoServicoReal"})
    Controle(g).Font().Style = fsBold;
  dynamic_cast<TTabSheet&>(Controle("TabBrasil")).OnShow = [this](TObject* s) { TabBrasilShow(s); };
  dynamic_cast<TTabSheet&>(Controle("TabReal")).OnShow = [this](TObject* s) { TabRealShow(s); };
  // The condition covers Banco do Brasil, Real, Unibanco, Itaú, Santander and the CNAB 240 tab of
  // Bradesco. The shared handler does not look at the sender, so one function serves them all.
  for (const Aba& a : m_abas)
    if (a.banco == 1 || a.banco == 356 || a.banco == 409 || a.banco == 341 || a.banco == 33 || a.cnab240 == 1)
      if (TTabSheet* c = a.sub(Sub::Credito)) c->OnShow = [this](TObject* s) { TabCreditoCCBBShow(s); };
}

// ---- lifecycle -------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::FormCreate(TObject* Sender) {
  TF_DetailGrid2::FormCreate(Sender);
  F_Titulo_Pagar_Detalhe_Modalidade = this;
  // 4: one copy per barcode field, the markers replaced (the barcode-field grid)
  m_sqlBoleto =
      "SELECT /*PRG #6018 */ '/*DESCRICAO_CAMPO*/' DESCRICAO_CAMPO, '/*VALOR_CAMPO*/' VALOR_CAMPO, "
      "'/*NOME_CAMPO*/' NOME_CAMPO FROM DUAL";
}

// Runs at each show of the same form object, so it must undo what the last row left behind before
// applying the state of this one. The sequence is: lift locks, choose the bank tab, set up the
// launch form, fill or clear the account, then apply the locks. Locks come last because the
// earlier steps enable controls and change read-only flags.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow(TObject* Sender) {
  TQuery& m = row();
  TQuery& t = *m_editor.MainTable;
  auto F = [&](const char* c) -> platform::db::TField& { return m.FieldByName(c); };
  // 1, 2, 3
  FirstTabField = DBEdit2;
  // From here the form's own MainTable is the modality row, while t still refers to the editor's
  // table with the title's supplier and favoured party.
  MainTable = &m;
  B_Novo->SetEnabled(true);
  // Has to come before MostraTabBanco, which uses the layout to choose between the two tabs of
  // bank 237. On an insert the row is not consulted and the value already in the member stays in
  // force.
  if (m.State() == TDataSetState::dsEdit) leiaute_pagfor = F("LEIAUTE_PAGFOR").AsString();
  // the locks of an earlier show (a closed invoice, a favoured party) lifted: this row sets its own
  core::HabilitaControles(*PageControl1, true);
  for (TControl* c : std::initializer_list<TControl*>{DBEdit2, SpeedButton6, SpeedButton7, B_Grava, B_Leitor})
    c->SetEnabled(true);
  // Read-only together with clBtnFace is the mark left by the favoured-party lock further down. An
  // edit that is read-only in another colour, such as the clMenu ones of montaHSBC, is left alone.
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* e = dynamic_cast<TDBEdit*>(Components(i)); e && e->ReadOnly() && e->Color() == clBtnFace) {
      e->SetReadOnly(false);
      e->SetColor(clWindow);
    } else if (auto* g = dynamic_cast<TDBRadioGroup*>(Components(i));
               g && platform::SameText(g->DataField(), "TIPO_PESSOA_FAVORECIDO")) {
      g->ReadOnly = false;
    }
  }
  // 4, 5, 6, 7
  pnlPagadorItau->SetVisible(false);
  MostraTabBanco();
  TF_DetailGrid2::FormShow(Sender);
  const std::string codigo = F("MODALIDADE_PAGAMENTO").AsString();
  // 7, 8
  Q_Grid->Close();
  // The handler is called by hand because no focus change has happened yet. Launch forms 45 and 47
  // are passed over, as their account columns are normally cleared further down.
  if (codigo != "45" && codigo != "47" && !DBEdit19->Text().empty() && DBEdit19->OnExit) DBEdit19->OnExit(DBEdit19);
  // 9
  for (const char* c : {"ed_Codigo_Barra", "edtCodBarHSBC", "edtCodBarBB", "edtCodBarReal", "edtCodBarUnb",
                        "edtCodBarCtb", "edtCodBarItau", "edtCodBarSantander", "edtCodBarBradesco"})
    Controle(c).SetText("");
  // Puts each barcode layout choice back to its first option, so the last title's choice does not
  // carry over. The cast is to a reference, so a name that is not a radio group throws instead of
  // being skipped.
  for (const char* g : {"rg_Linha_Barra", "rgTipoLayoutHSBC", "rgTipoLayoutBB", "rgTipoLayoutReal", "rgTipoLayoutUnb",
                        "rgTipoLayoutCtb", "rgTipoLayoutItau", "rgTipoLayoutSantander", "rgTipoLayoutBradesco",
                        "RdGTipoLayoutSicoob", "RdGTipoLayoutTributosSicoob",
                        "rgTipoLayoutSantanderCtaTriComCodigoBarra", "rgTipoLayoutBradescoCtaTriComCodigoBarra"})
    dynamic_cast<TCustomRadioGroup&>(Controle(g)).SetItemIndex(0);
  // 10
  TTabSheet* pagFor = dynamic_cast<TTabSheet*>(&Controle("TabBradesco"));
  // MostraTabBanco has already set the visibility according to the bank and layout, so it can be
  // read here as the answer to which bank is in force. The other banks need no launch-form table
  // and pass through both tests.
  if (pagFor->TabVisible() && leiaute_pagfor != "CNAB 240") montaPagFor(codigo);
  else if (dynamic_cast<TTabSheet*>(&Controle("TabHSBC"))->TabVisible()) montaHSBC(codigo);
  // 11, 12
  dynamic_cast<TTabSheet*>(&Controle("TabPix"))->SetTabVisible(false);
  SetaModalidadeBB();
  AjustaTelaModalidade();
  // 13: the supplier's account in the empty favoured columns, each on its own
  const bool insercao = m.State() == TDataSetState::dsInsert;
  // Only a new row is filled, so an account already saved is not replaced when it is edited. The
  // columns are treated one by one: a bank already present stays, while an empty account beside it
  // is taken from the supplier.
  if (insercao) {
    const Variant fornecedor = t.FieldByName("CODIGO_FORNECEDOR").Value();
    for (auto [coluna, origem] : {std::pair{"CODIGO_BANCO_FORNECEDOR", "codigo_banco"},
                                  std::pair{"CONTA_CORRENTE_FORNECEDOR", "conta_corrente_fornecedor"},
                                  std::pair{"DIGITO_CONTA_FORNECEDOR", "digito_conta_corrente"},
                                  std::pair{"CODIGO_AGENCIA_FORNECEDOR", "codigo_agencia"},
                                  std::pair{"DIGITO_AGENCIA_FORNECEDOR", "digito_agencia"}}) {
      // The try is inside the loop so that a failed look-up for one column does not prevent the
      // remaining ones from being filled.
      try {
        if (!F(coluna).IsNull() && !F(coluna).AsString().empty()) continue;
        const Variant v = core::BuscaValorCampo("TALVO_MAT.Fornecedor", origem, "Codigo_Fornecedor", "",
                                                fornecedor.IsClear() ? Variant("") : Variant(fornecedor.AsString()));
        if (!v.IsClear()) F(coluna).SetAsString(v.AsString());
      } catch (const platform::Exception&) {
        // a failing look-up leaves the column empty
      }
    }
  }
  // 14: PIX leaves the favoured account, except Banrisul's PIX to bank data (key type "05"), which pays to it
  const bool dadosBancarios = valorDe(F("CODIGO_BANCO_MODALIDADE").Value()) == 41 && F("TIPO_CHAVE").AsString() == "05";
  // Must follow the supplier fill above: on a new row with launch form 45 that step has just put
  // in an account, which is removed again here. Form 47 is cleared only while editing. A Banrisul
  // row with form 45 and key type "05" keeps all six columns.
  if ((codigo == "45" || (codigo == "47" && m.State() == TDataSetState::dsEdit)) && !dadosBancarios) {
    for (const char* c : {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR",
                          "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"})
      F(c).Clear();
  }
  // The two forms are complementary: 45 keeps the key and drops the QR code, while 47, when
  // edited, keeps the QR code and drops the key and its type. What is left over from a change
  // between the two is thus not saved along.
  if (codigo == "45") F("PIX_QRCODE").Clear();
  if (codigo == "47" && m.State() == TDataSetState::dsEdit) {
    F("TIPO_CHAVE").Clear();
    F("CHAVE_PIX").Clear();
  }
  // 15
  const double favorecido = valorDe(t.FieldByName("CODIGO_FAVORECIDO").Value());
  // The button writes account data to the supplier's record, so it is off as soon as the title
  // names a favoured party, whose account would be the one on screen.
  B_AtualizaCadForn->SetEnabled(favorecido == 0);
  // 16
  AbreLeitorCodBar();
  // 17
  if (m_editor.v_nota_entrada_fechado) {
    // Comes after the lines that enable B_Novo, B_Grava and B_AtualizaCadForn, since it has to win
    // over them. The next show enables these controls again or recomputes them, so the lock does
    // not outlive this title.
    core::HabilitaControles(*PageControl1, false);
    for (TControl* c : std::initializer_list<TControl*>{DBEdit2, SpeedButton6, SpeedButton7, B_Novo, B_Grava,
                                                        B_AtualizaCadForn, B_Leitor})
      c->SetEnabled(false);
  }
  // 18: the favoured party's account is the title's, locked
  if (favorecido > 0) {
    for (const char* b : {"SpeedButton29", "SpeedButton2", "SpeedButton8", "psqBancoBB1", "psqBancoReal1",
                          "psqBancoUnb1", "psqBancoCtb1", "psqBancoItau1", "psqBancoSantander1", "psqBancoBradesco"})
      Controle(b).SetEnabled(false);
    // Goes through all components by column, not by name, so an account edit added to any bank tab
    // is locked without being listed here.
    for (int i = ComponentCount() - 1; i >= 0; --i) {
      TComponent* c = Components(i);
      if (auto* e = dynamic_cast<TDBEdit*>(c)) {
        const std::string f = e->DataField();
        for (const char* x : {"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                              "DIGITO_CONTA_FORNECEDOR", "RAZAO_SOCIAL_FAVORECIDO", "CONTA_CORRENTE_FORNECEDOR",
                              "CNPJ_CPF_FAVORECIDO"})
          if (platform::SameText(f, x)) e->SetReadOnly(true);
        // Greys every read-only edit, also one locked for another reason, such as DBEdit1 under
        // PagFor form 02. The next FormShow frees each greyed edit, and montaPagFor then sets
        // DBEdit1 again for its launch form.
        if (e->ReadOnly()) e->SetColor(clBtnFace);
      } else if (auto* g = dynamic_cast<TDBRadioGroup*>(c)) {
        if (platform::SameText(g->DataField(), "TIPO_PESSOA_FAVORECIDO")) g->ReadOnly = true;
      }
    }
  }
  // 19
  NovoCodBanco = valorDe(F("CODIGO_BANCO_FORNECEDOR").Value());
}

// Picks one row of the table by launch form. Pages are shared: 01 and 05 use the account page, and
// 03, 07 and 08 the DOC page, so each branch must set everything that a sibling form may have
// changed on the same page, in both directions.
void TF_Titulo_Pagar_Detalhe_Modalidade::montaPagFor(const std::string& codigo) {
  TQuery& m = row();
  PageControl2->SetVisible(true);
  // table A: the page, its caption and the settings of each launch form
  struct Linha {
    const char* codigo;
    TTabSheet* pagina;
    // Null keeps the caption the page was built with. The shared pages need a text in each of
    // their rows, otherwise the DOC page would still read "TED CIP" when form 03 is opened after
    // 07.
    const char* caption;
  };
  const Linha tabela[] = {{"01", TabSheet_cc, "Crédito em Conta Corrente"},
                          {"02", TabSheet_ChequeOp, nullptr},
                          {"03", TabSheet_doc, "DOC - Documento de Ordem de Crédito"},
                          {"05", TabSheet_cc, "Crédito em Conta Corrente Real Time"},
                          {"07", TabSheet_doc, "TED CIP"},
                          {"08", TabSheet_doc, "TED STR"},
                          {"31", TabSheet_terceiro, nullptr}};
  const Linha* l = nullptr;
  for (const Linha& x : tabela)
    if (codigo == x.codigo) l = &x;
  // A launch form outside the table leaves pages, captions and edits as they were.
  if (!l) return;
  // Leaves one of the four pages visible. TabDDA is not in the list and keeps its state.
  for (TTabSheet* p : {TabSheet_cc, TabSheet_doc, TabSheet_terceiro, TabSheet_ChequeOp})
    p->SetTabVisible(p == l->pagina);
  PageControl2->SetActivePage(l->pagina);
  if (l->caption) l->pagina->SetCaption(l->caption);
  TDBEdit* valor = DBEdit1;
  const bool doc = codigo == "03" || codigo == "07" || codigo == "08";
  if (codigo == "01") {
    Edit1->SetText("");
    AdrockRadioGroup5->SetVisible(true);
    lblTipoDocumento->SetVisible(true);
    valor->SetReadOnly(false);
    dtHoraConsultaSaldo->SetVisible(false);
    lblHoraConsultaSaldo->SetVisible(false);
    // Preselects "05 - Outros" on a new row only; when editing, the stored document type is kept.
    if (m.State() == TDataSetState::dsInsert) m.FieldByName("TIPO_DOCUMENTO").SetAsString("05");
  } else if (codigo == "02" || codigo == "31") {
    valor->SetReadOnly(true);
    // Replays the exit handler for a bank that is already filled in, because opening the form does
    // not make the edit lose focus.
    if (codigo == "31" && valorDe(m.FieldByName("CODIGO_BANCO_FORNECEDOR").Value()) > 0 && edBanco->OnExit)
      edBanco->OnExit(edBanco);
  } else if (codigo == "05") {
    // The reverse of form 01: the document type gives way to the balance-check time on the same
    // page.
    AdrockRadioGroup5->SetVisible(false);
    lblTipoDocumento->SetVisible(false);
    valor->SetReadOnly(false);
    dtHoraConsultaSaldo->SetVisible(true);
    lblHoraConsultaSaldo->SetVisible(true);
  } else if (doc) {
    AdrockRadioGroup2->SetEnabled(true);
    // Fires the OnClick set in monta, which shows the purpose group that suits the stored C or D.
    AdrockRadioGroup2->Click();
    AdrockRadioGroup3->SetEnabled(true);
    AdrockRadioGroup4->SetEnabled(true);
    // Among the three forms of this page only 07 locks the value; 03 and 08 release it. The time
    // below is hidden for 03 alone.
    valor->SetReadOnly(codigo == "07");
    dtHoraConsultaSaldoDoc->SetVisible(codigo != "03");
    lblHoraConsultaSaldoDoc->SetVisible(codigo != "03");
  }
}

// Same scheme as montaPagFor, but the differences between the forms are table columns instead of
// branches. Six of the eight forms share TabSheet1, which is why its caption and locks are
// rewritten at each call.
void TF_Titulo_Pagar_Detalhe_Modalidade::montaHSBC(const std::string& codigo) {
  // table B: page and caption, which of agency/account are editable (1) or read-only (0), purpose, INSS code
  struct Linha {
    const char* codigo;
    TTabSheet* pagina;
    const char* caption;
    int agencia, conta;  ///< -1 unchanged
    // Read only for forms on TabSheet1. A false valor does not lock the value edit, it just leaves
    // it as it is; finalidade and inss are applied in both directions.
    bool finalidade, valor, inss;
  };
  // As an example, form 02 has agency 1 and account 0: the agency and its digit can be edited, the
  // account and its digit are read-only in the menu colour. Form 05 is the opposite, and 34 locks
  // both and shows the payment code.
  const Linha tabela[] = {
      {"01", TabSheet1, "Crédito em Conta Corrente", 1, 1, true, true, false},
      {"02", TabSheet1, "Crédito Administrativo", 1, 0, true, true, false},
      {"03", TabSheet1, "DOC - Documento de Ordem de Crédito", 1, 1, true, true, false},
      {"05", TabSheet1, "Crédito em Conta Poupança", 0, 1, true, true, false},
      {"07", TabSheet1, "Emissão de Cheque Salário", 0, 0, true, false, false},
      {"34", TabSheet1, "Arrecadação de Tributos Federeais", 0, 0, false, false, true},
      {"30", TabSheet2, "Liquidação de Títulos em Carteira de Cobrança no HSBC", -1, -1, true, false, false},
      {"31", TabSheet2, "Liquidação de Títulos em Carteira em outros Bancos", -1, -1, true, false, false},
  };
  const Linha* l = nullptr;
  for (const Linha& x : tabela)
    if (codigo == x.codigo) l = &x;
  if (!l) return;
  PageControl3->SetVisible(true);
  for (TTabSheet* p : {TabSheet1, TabSheet2}) p->SetTabVisible(p == l->pagina);
  PageControl3->SetActivePage(l->pagina);
  l->pagina->SetCaption(l->caption);
  // Sets both the flag and the colour each time, so a row with 1 fully undoes an earlier 0. -1
  // returns before touching anything, as the TabSheet2 forms do not use these edits.
  auto edita = [](TDBEdit* e, int on) {
    if (on < 0) return;
    e->SetReadOnly(on == 0);
    e->SetColor(on ? clWindow : clMenu);
  };
  edita(DBEdit7, l->agencia);
  edita(DBEdit9, l->agencia);
  edita(DBEdit8, l->conta);
  edita(DBEdit10, l->conta);
  if (l->pagina == TabSheet1) {
    AdrockDBRadioGroup12->ReadOnly = !l->finalidade;
    if (l->valor) DBEdit3->SetReadOnly(false);
    // The label, edit, search button and description belong together and appear for form 34 alone,
    // the one row with inss set.
    for (TControl* c : std::initializer_list<TControl*>{DBEdit11, lblCodigoInssHSBC, SpeedButton9, DBTextInssHSBC})
      c->SetVisible(l->inss);
  }
  if (l->pagina == TabSheet2 && valorDe(row().FieldByName("CODIGO_BANCO_FORNECEDOR").Value()) > 0 && DBEdit13->OnExit)
    DBEdit13->OnExit(DBEdit13);
}

// Makes the row's bank the one visible tab. A closed dataset or an empty bank gives -1, which
// matches no row, and all tabs are hidden.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabBanco() {
  TQuery& m = row();
  const bool aberta = m.Active();
  const int banco = aberta && !m.FieldByName("CODIGO_BANCO_MODALIDADE").IsNull()
                        ? static_cast<int>(m.FieldByName("CODIGO_BANCO_MODALIDADE").AsFloat())
                        : -1;
  // 1: the tabs in the order of their rule
  for (const char* nome : {"TabBrasil", "TabSantander", "tabBanrisul", "TabBradesco", "TabBradescoCNAB240", "TabItau",
                           "TabReal", "TabHSBC", "TabUnibanco", "TabCitibank", "tabSofisa", "TbSSicoob", "tabSafra"})
    for (const Aba& a : m_abas)
      if (a.aba->Name() == nome)
        a.aba->SetTabVisible(aberta && a.banco == banco &&
                             (a.cnab240 < 0 || (a.cnab240 == 1) == (leiaute_pagfor == "CNAB 240")));
  // Done after the visibility pass, so the page activated is already visible. With no matching
  // bank the active page is not changed.
  if (const Aba* a = AbaDoBanco(banco)) PageControl1->SetActivePage(a->aba);
  // 2, 3, 4
  V_ModalidadePagamento.clear();
  // The same four banks for which monta creates no launch-form combo box. A bank added to one list
  // has to be added to the other, or it ends up with no launch-form control or with two.
  if (banco == 41 || banco == 422 || banco == 637 || banco == 756) AbreListasBanco();
  AjustaTelaModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PageControl1Change(TObject*) { AjustaTelaModalidade(); }

void TF_Titulo_Pagar_Detalhe_Modalidade::TabBrasilShow(TObject*) { Controle("rgTipoPessoaBB").Font().Style = 0; }

void TF_Titulo_Pagar_Detalhe_Modalidade::TabRealShow(TObject*) { Controle("rgTipoPessoaReal").Font().Style = 0; }

// Resets the two groups of Banco Real whichever bank's credit sub-tab is being shown; for the
// other banks this has no visible effect on their own page.
void TF_Titulo_Pagar_Detalhe_Modalidade::TabCreditoCCBBShow(TObject*) {
  for (const char* g : {"rgCamaraCompensacaoReal", "rgTipoServicoReal"}) Controle(g).Font().Style = 0;
}

// ---- the save --------------------------------------------------------------------------------

bool TF_Titulo_Pagar_Detalhe_Modalidade::pixBanrisulPermite() {
  // Returns true when the save may go on. Banks other than 41 pass at once, so the Banrisul groups
  // are not consulted for them.
  TQuery& m = row();
  if (valorDe(m.FieldByName("CODIGO_BANCO_MODALIDADE").Value()) != 41) return true;
  const std::string codigo = m.FieldByName("MODALIDADE_PAGAMENTO").AsString();
  // Returns false so that a check can show its message and refuse the save in a single return
  // statement.
  auto aviso = [](const std::string& texto) {
    Application->MessageBox(texto, ".:: Opção Não Disponível ::.", MB_OK | MB_ICONINFORMATION);
    return false;
  };
  // Index 2 is the "PIX" choice of the clearing house. It is accepted with launch form 45 only;
  // with any other form the save is refused.
  if (rgpBanrisulCamaraCompensacao->ItemIndex() == 2 && codigo != "45")
    return aviso("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
  if (codigo == "45") {
    const int tipo = ckb_Banrisul_tipo_chave_pix->ItemIndex();
    // An index of -1 means no key type is chosen, or the stored value matches none of the five.
    if (tipo < 0)
      return aviso("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"Tipo PIX\" "
                   "prenchido! Por favor verifique");
    // Types 0 to 3 need a key, and one made of blanks counts as empty. Index 4, payment to bank
    // data, passes without a key, because FormShow keeps the account columns for that case.
    if (tipo < 4 && platform::Trim(m.FieldByName("CHAVE_PIX").AsString()).empty())
      return aviso("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"CHAVE PIX\" "
                   "prenchido! Por favor verifique");
  }
  return true;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::Grava() {
  // Abort raises the silent exception, so the inherited save is not reached and no second message
  // follows the one already shown. Returning normally instead would let the caller carry on as if
  // the row had been saved.
  if (!pixBanrisulPermite()) platform::Abort();
  TF_DetailGrid2::Grava();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_GravaClick(TObject* Sender) {
  // Runs the key memo's exit handling before the save, so it is applied even when the focus has
  // not left the memo. The test is on launch form 45 and not on the bank, so the handler must cope
  // with any bank's row.
  if (row().Active() && row().FieldByName("MODALIDADE_PAGAMENTO").AsString() == "45") DBM_chave_pixExit(Sender);
  TF_DetailGrid2::B_GravaClick(Sender);
}


}  // namespace payables
