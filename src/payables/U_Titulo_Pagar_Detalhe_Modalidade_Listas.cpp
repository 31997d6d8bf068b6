// U_Titulo_Pagar_Detalhe_Modalidade_Listas.cpp - the launch forms of the
// banks that list them from the database (Banrisul 41, Safra 422, Sofisa 637,
// Sicoob 756): the four per-bank lists, the lookups that copy the shown
// description into DESCRICAO_MODALIDADE, the sub-tab by payment mode and the
// column defaults of a new row, the Banrisul PIX defaults and the Banrisul
// and Safra clearing-house click. Codes are tested against lists written as
// text ("01, 03, 05"): a code is in a list when it occurs in its text.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_p.h"

#include "core/RotinasTela.h"
#include "core/forms/CriaControle.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cassert>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;
using namespace detalhe;
using namespace modalidade;

namespace {

/// The four lists: query, view, columns; each filtered by the paying bank.
struct ListaDef {
  // View the list is read from, written straight into the SQL text, so it must stay a constant and
  // not come from user input.
  const char* view;
  // Select list. It must name the key and description columns that the lookups use as KeyField and
  // ListField, plus the bank code.
  const char* colunas;
  // Sort clause, appended right after the bind name. A value that isn't empty therefore needs its
  // own leading space, or it would run into ":codigo_banco".
  const char* ordem;
};
// The order is a contract with the q and d arrays in montaListas, which pair with these rows by
// index: launch forms, document purpose, service-type complement, TED purpose. Moving a row here
// without moving it there would give a lookup the wrong list.
constexpr ListaDef kListas[] = {
    {"talvo_fin.v_descricao_modalidade_pagto",
     "modalidade_pagamento, descricao_modalidade, codigo_banco, tipo, eviar_observacao", " ORDER BY descricao_modalidade"},
    {"talvo_fin.v_finalidade_doc_pagto", "finalidade_doc, descricao_finalidade_doc, codigo_banco", ""},
    {"talvo_fin.v_comp_tipo_servico_pagto", "comp_tipo_servico, descricao_comp_tipo_servico, codigo_banco", ""},
    {"talvo_fin.v_finalidade_ted_pagto", "finalidade_ted, descricao_finalidade_ted, codigo_banco", ""},
};

/// The four-digit payment line blocks and the boleto dates.
constexpr std::initializer_list<const char*> kLinhaEDatas = {
    "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3", "LINHA_DIGITAVEL_BLOCO4",
    "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"};

// Text made up of blanks counts as empty too, so a padded column still receives its default.
bool vazio(const TField& f) { return f.IsNull() || platform::Trim(f.AsString()).empty(); }

}  // namespace

// Builds the queries, their sources and the controls at run time but opens nothing.
// AbreListasBanco does that once the paying bank is known, so this has to run first. The four
// banks share one query per list, which means a list holds the rows of a single bank at a time.
void TF_Titulo_Pagar_Detalhe_Modalidade::montaListas() {
  platform::db::TDataSource* fonte = ds();
  // Pointers to the owning members, so that the loop below can fill them by index in the order of
  // kListas.
  std::unique_ptr<TQuery>* q[] = {&Q_ModalidadePagFor, &Q_FinalidadeDocPagto, &Q_CompTipoServicoPagto,
                                  &Q_FinalidadeTedPagto};
  std::unique_ptr<platform::db::TDataSource>* d[] = {&DS_ModalidadePagFor, &DS_FinalidadeDocPagto,
                                                     &DS_CompTipoServicoPagto, &DS_FinalidadeTedPagto};
  // Each source keeps a plain pointer to its query, hence the query is created first and must
  // outlive the source.
  for (std::size_t i = 0; i < std::size(kListas); ++i) {
    *q[i] = core::NovaQuery();
    (*q[i])->SQL.SetText(std::string("SELECT /*PRG #6018 */ ") + kListas[i].colunas + "\n  FROM " + kListas[i].view +
                         "\n WHERE codigo_banco = :codigo_banco" + kListas[i].ordem);
    *d[i] = std::make_unique<platform::db::TDataSource>(q[i]->get());
  }
  // the launch-form lookup of each bank, above its sub-tabs; the three purpose lookups on the account sub-tab
  struct Lookup {
    // Index into m_abas, not the bank number: 11 is Banrisul, 12 Safra, 10 Sofisa and 9 Sicoob.
    int aba;
    const char* nome;
    const char* prefixo;  ///< of the purpose lookups; nullptr for none (Safra)
  };
  const Lookup lookups[] = {{11, "cmbBanrisulModalidade", "cmbBanrisul"},
                            {12, "cmbSafraModalidade", nullptr},
                            {10, "cmbSofisaModalidade", "cmbSofisa"},
                            {9, "DBLkC_ModalidadeSicoob", "DBLkC_Sicoob"}};
  for (const Lookup& l : lookups) {
    const Aba& a = m_abas[std::size_t(l.aba)];
    // in the favoured panel, beside the name and clear of the registry button
    TWinControl* topo = a.paineis.at(Favorecido);
    // The lookup stores the code in MODALIDADE_PAGAMENTO and shows the description. The name given
    // here is what later lookups by name depend on.
    auto* c = core::CriaCampo<TDBLookupComboBox>(this, topo, l.nome, fonte, "MODALIDADE_PAGAMENTO", 420, 16, 360, 21);
    c->ListSource = DS_ModalidadePagFor.get();
    c->KeyField = "MODALIDADE_PAGAMENTO";
    c->ListField = "DESCRICAO_MODALIDADE";
    auto* rotulo = core::CriaControle<TLabel>(this, topo, "", 420, 2, 150, 14);
    rotulo->SetCaption("Forma de Lançamento");
    rotulo->FocusControl = c;
    // The lookup writes only the code, so the shown text is copied by hand into
    // DESCRICAO_MODALIDADE, and only while the row is being edited. The screen is rearranged in
    // either case, after the copy.
    c->OnClick = [this, c](TObject*) {
      TQuery& m = row();
      if (editando(m)) m.FieldByName("DESCRICAO_MODALIDADE").SetAsString(c->Text());
      AjustaTelaModalidade();
    };
    if (!l.prefixo) continue;
    TTabSheet* conta = a.sub(Sub::Credito);
    // The three lookups sit side by side at x = 420, 546 and 672: 120 wide with a gap of 6.
    int x = 420;
    for (auto [sufixo, coluna, caption, lista, chave, mostra] :
         {std::tuple{"FinalidadeDoc", "FINALIDADE_DOC", "Finalidade", DS_FinalidadeDocPagto.get(), "FINALIDADE_DOC",
                     "DESCRICAO_FINALIDADE_DOC"},
          std::tuple{"CompTipoServico", "COMP_TIPO_SERVICO", "Complemento Tipo Serviço", DS_CompTipoServicoPagto.get(),
                     "COMP_TIPO_SERVICO", "DESCRICAO_COMP_TIPO_SERVICO"},
          std::tuple{"FinalidadeTed", "FINALIDADE_TED", "Finalidade TED", DS_FinalidadeTedPagto.get(),
                     "FINALIDADE_TED", "DESCRICAO_FINALIDADE_TED"}}) {
      // The name is prefix plus suffix, for example "cmbBanrisul" + "FinalidadeDoc" gives
      // cmbBanrisulFinalidadeDoc.
      auto* p = core::CriaCampo<TDBLookupComboBox>(this, conta, (std::string(l.prefixo) + sufixo).c_str(), fonte,
                                                   coluna, x, 250, 120, 21);
      p->ListSource = lista;
      p->KeyField = chave;
      p->ListField = mostra;
      auto* r = core::CriaControle<TLabel>(this, conta, "", x, 236, 120, 14);
      r->SetCaption(caption);
      r->FocusControl = p;
      x += 126;
    }
  }
  // the clearing houses of Safra, Sofisa and Sicoob (Banrisul's is the editor's own)
  auto grupo = [&](const Aba& a, const char* painel, const char* nome,
                   std::initializer_list<std::pair<const char*, const char*>> itens) {
    // With a panel name the group goes inside a new panel at its origin, so hiding the panel hides
    // the group as well. With nullptr it sits directly on the account sub-tab at 4, 84. The height
    // follows the item count: three items give 24 + 18 * 3 = 78, which fits the panel's 80.
    TWinControl* pai = a.sub(Sub::Credito);
    if (painel) {
      auto* p = core::CriaControle<TPanel>(this, pai, painel, 4, 84, 210, 80);
      p->SetCaption("");
      pai = p;
    }
    auto* g = core::CriaCampo<TDBRadioGroup>(this, pai, nome, fonte, "CODIGO_COMPENSACAO", painel ? 0 : 4,
                                             painel ? 0 : 84, 200, 24 + 18 * int(itens.size()));
    g->SetCaption("Câmara de Compensação");
    // Items and Values run in parallel: the caption at an index is shown, the value at the same
    // index is stored. Both must be added in the same pass.
    for (auto [valor, caption] : itens) {
      g->Items().Add(caption);
      g->Values.push_back(valor);
    }
    return g;
  };
  // The item order is relied on by MostraTabModalidadeSafra, which selects by index: 0 DOC, 1 TED,
  // 2 CC. Safra stores its own codes "01" to "03", unlike the "700" and "018" of the next two
  // groups.
  auto* safra = grupo(m_abas[12], "pnlSafraCamaraCompensacao", "rgpSafraCamaraCompensacao",
                      {{"01", "DOC"}, {"02", "TED"}, {"03", "CC"}});
  grupo(m_abas[10], nullptr, "rgpSofisaCamaraCompensacao", {{"700", "DOC"}, {"018", "TED"}});
  grupo(m_abas[9], nullptr, "RdGCamaraCompensacaoSicoob", {{"700", "DOC"}, {"018", "TED"}});
  rgpBanrisulCamaraCompensacao->OnClick = [this](TObject* s) { rgpBanrisulCamaraCompensacaoClick(s); };
  safra->OnClick = [this](TObject* s) { rgpBanrisulCamaraCompensacaoClick(s); };
  // Safra's document type and occurrence, on its account and title sub-tabs
  constexpr std::pair<const char*, const char*> kTipos[] = {{"DUP", "Duplicata"}, {"NF", "Nota Fiscal"},
                                                            {"REC", "Recibo"},    {"NFF", "NFF"},
                                                            {"BLQ", "Bloqueto"},  {"OUT", "Outros"},
                                                            {"NP", "Nota Promissória"}};
  // "01" must stay first, because the Safra sub-tabs select index 0 as the default occurrence. In
  // the same way "OUT" must stay at index 5 of kTipos.
  constexpr std::pair<const char*, const char*> kOcorrencias[] = {{"01", "Inclusão"},    {"02", "Alteração"},
                                                                  {"03", "Exclusão"},    {"04", "Autorização"},
                                                                  {"05", "Bloqueio"},    {"06", "Desbloqueio"}};
  // Two copies of each group, one per sub-tab, told apart by the "TT" suffix. Both copies are
  // bound to the same columns, so they show the same stored value.
  for (auto [sub, sufixo] : {std::pair{Sub::Credito, ""}, std::pair{Sub::Liquidacao, "TT"}}) {
    TTabSheet* pai = m_abas[12].sub(sub);
    // The 7 in the height is the number of entries in kTipos and has to change with it; the 6
    // further down belongs to kOcorrencias likewise.
    auto* tipo = core::CriaCampo<TDBRadioGroup>(this, pai, (std::string("rgpSafraTipoDocumento") + sufixo).c_str(),
                                                fonte, "TIPO_DOCUMENTO", 220, 84, 200, 24 + 18 * 7);
    tipo->SetCaption("Tipo de Documento");
    for (auto [v, c] : kTipos) {
      tipo->Items().Add(c);
      tipo->Values.push_back(v);
    }
    auto* ocorrencia = core::CriaCampo<TDBRadioGroup>(this, pai, (std::string("rgpSafraOcorrencia") + sufixo).c_str(),
                                                      fonte, "INDICATIVO_FORMA_PAGAMENTO", 430, 84, 200, 24 + 18 * 6);
    ocorrencia->SetCaption("Ocorrência");
    for (auto [v, c] : kOcorrencias) {
      ocorrencia->Items().Add(c);
      ocorrencia->Values.push_back(v);
    }
  }
}

// Refilters the lists for the paying bank of the current row. It must run again when that bank
// changes, otherwise the lookups go on offering the previous bank's codes.
void TF_Titulo_Pagar_Detalhe_Modalidade::AbreListasBanco() {
  const double banco = valorDe(row().FieldByName("CODIGO_BANCO_MODALIDADE").Value());
  for (TQuery* q : {Q_ModalidadePagFor.get(), Q_FinalidadeDocPagto.get(), Q_CompTipoServicoPagto.get(),
                    Q_FinalidadeTedPagto.get()}) {
    // Closed before the parameter changes, so that Open runs the query again with the new bank.
    q->Close();
    q->ParamByName("codigo_banco").SetAsFloat(banco);
    q->Open();
  }
}

// For each bank the sub-tab comes first and the insert defaults second. The order matters: the
// first step may clear or set CODIGO_COMPENSACAO and enable controls, and the second has the last
// word on a new row. Other banks pass through untouched.
void TF_Titulo_Pagar_Detalhe_Modalidade::arranjaBancoLista(int banco) {
  switch (banco) {
    case 41:
      // Remembered before anything else, because on a new row MostraTabModalidadeBanrisul clears
      // TIPO_CHAVE, and IniciaCamposModalidadeBanrisul still needs to know which key type the user
      // had picked.
      m_tipoChaveEscolhido = ckb_Banrisul_tipo_chave_pix->ItemIndex();
      MostraTabModalidadeBanrisul();
      IniciaCamposModalidadeBanrisul();
      break;
    case 422:
      MostraTabModalidadeSafra();
      IniciaCamposModalidadeSafra();
      break;
    case 637:
      MostraTabModalidadeSofisa();
      IniciaCamposModalidadeSofisa();
      break;
    case 756:
      MostraTabModalidadeSicoob();
      IniciaCamposModalidadeSicoob();
      break;
    default:
      break;
  }
}

// ---- sub-tab by payment mode -------------------------------------------------------------------------

namespace {

/// A control of the form by name, or nullptr (controls of the barcode and PIX units may not exist yet).
TControl* achado(const TComponent& f, std::string_view nome) { return dynamic_cast<TControl*>(f.FindComponent(nome)); }

/// The sub-tabs hidden and the favoured panel shown; the sub-tab of `tipo` shown and made active (nullptr: none).
void mostraSub(const Aba& a, TControl* favorecido, const Sub* tipo) {
  // Everything is hidden first, so whatever the previous mode left visible is gone and at most one
  // sub-tab shows afterwards. It also brings back the favoured panel that a tribute mode hides.
  a.paginas->SetVisible(false);
  for (TTabSheet* s : a.subs) s->SetTabVisible(false);
  favorecido->SetVisible(true);
  if (!tipo) return;
  a.paginas->SetVisible(true);
  TTabSheet* s = a.sub(*tipo);
  // The sheet is made visible before it becomes the active page, since a hidden tab is not a page
  // the user could be on.
  s->SetTabVisible(true);
  a.paginas->SetActivePage(s);
}

/// The first row whose list holds the code: the sub-tab it shows.
struct Modo {
  // Codes as text, in the form that contem searches.
  const char* lista;
  Sub sub;
};

// The order of the rows decides when a code occurs in more than one list. For Banrisul "30" is not
// in the first list but is in the second, giving Liquidacao; "99" is in none and gives nullopt.
std::optional<Sub> modoDe(std::initializer_list<Modo> modos, const std::string& codigo) {
  for (const Modo& m : modos)
    if (contem(m.lista, codigo)) return m.sub;
  return std::nullopt;
}

}  // namespace

// A mode found in no list leaves just the favoured panel on screen. A known one opens its sub-tab
// and hands over to the routine for that kind of payment.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabModalidadeBanrisul() {
  TQuery& m = row();
  const Aba& a = m_abas[11];
  const std::string codigo = m.FieldByName("MODALIDADE_PAGAMENTO").AsString();
  const std::optional<Sub> modo = modoDe({{"01, 03, 05, 10, 41, 43, 45", Sub::Credito},
                                          {"20, 30, 31", Sub::Liquidacao},
                                          {"11", Sub::ContasBarras},
                                          {"16, 17, 18", Sub::Tributo}},
                                         codigo);
  mostraSub(a, a.painel(Favorecido), nullptr);
  // Only a new row loses these two columns; a stored row keeps its clearing house and key type
  // when it is merely displayed. It must come before contaBanrisul, which may write
  // CODIGO_COMPENSACAO again.
  if (m.State() == TDataSetState::dsInsert) limpa(m, {"CODIGO_COMPENSACAO", "TIPO_CHAVE"});
  if (!modo) return;
  mostraSub(a, a.painel(Favorecido), &*modo);
  switch (*modo) {
    case Sub::Credito: contaBanrisul(codigo); break;
    case Sub::Liquidacao: tituloBancoLista(a); break;
    case Sub::Tributo: tributoBancoLista(a, codigo); break;
    case Sub::ContasBarras: leiauteContasLista(a); break;
    default: break;
  }
}

// Starts from a neutral state (clearing house enabled, PIX off, account fields free) and then
// applies what the mode restricts. Without that reset, controls would keep the state of the mode
// chosen before.
void TF_Titulo_Pagar_Detalhe_Modalidade::contaBanrisul(const std::string& codigo) {
  TQuery& m = row();
  // 1
  rgpBanrisulCamaraCompensacao->SetEnabled(true);
  pixBanrisul(false);
  core::LiberaEdicaoCampo(*edt_Banrisul_chave_pix, false);
  contaFavorecidoLivre(m_abas[11], true);
  bancoCreditoSaida(m_abas[11]);
  // 2
  rgpBanrisulCamaraCompensacao->SetEnabled(!contem("03, 05, 41, 43, 45", codigo));
  // 3, 4
  if (contem("01, 03, 05, 41, 43", codigo)) {
    // "01" fixes no clearing house, so the user's choice stands. "03" and "05" write "700", "41"
    // and "43" write "018". Nothing is written while the row is only being browsed.
    if (editando(m) && codigo != "01")
      m.FieldByName("CODIGO_COMPENSACAO").SetAsString(contem("03, 05", codigo) ? "700" : "018");
  } else if (codigo == "45") {
    // Undoes the PIX reset made at the top, for this one mode.
    pixBanrisul(true);
    if (editando(m)) m.FieldByName("CODIGO_COMPENSACAO").SetAsString("009");
  }
  // 5: the key-type group's click (the PIX unit's)
  ckb_Banrisul_tipo_chave_pix->Click();
}

// Switches the PIX key controls as one block. The account-type control is found by name and
// skipped when it has not been created.
void TF_Titulo_Pagar_Detalhe_Modalidade::pixBanrisul(bool habilita) {
  ckb_Banrisul_tipo_chave_pix->SetEnabled(habilita);
  edt_Banrisul_chave_pix->SetEnabled(habilita);
  if (TControl* c = achado(*this, "ckb_Banrisul_tipo_conta_pix")) c->SetEnabled(habilita);
  // The parent panel has to follow, because controls inside a disabled panel take no input even
  // when they are enabled themselves.
  if (auto* p = dynamic_cast<TPanel*>(ckb_Banrisul_tipo_chave_pix->Parent())) p->SetEnabled(habilita);
}

// Frees or locks the supplier's bank, branch and account fields of one bank's sub-tab. Controls
// are found by names built from the suffix, and a name that finds nothing is skipped, so renaming
// a control silently takes it out of this routine.
void TF_Titulo_Pagar_Detalhe_Modalidade::contaFavorecidoLivre(const Aba& a, bool libera) {
  for (const char* k : {"dbAgForn", "edt", "dbDigAgForn", "dbCcForn", "dbDigCcForn"}) {
    // "edt" is only a marker for the bank-code field, whose name has the suffix in the middle; the
    // others end in it, as in dbAgFornSicoob. Sicoob's bank field and search button follow neither
    // pattern and are named outright.
    const std::string nome = std::string(k) == "edt" ? "edt" + a.sufixo + "BancoFornecedor" : k + a.sufixo;
    if (TControl* c = achado(*this, a.sufixo == "Sicoob" && std::string(k) == "edt" ? "DBEdit156" : nome))
      core::LiberaEdicaoCampo(*c, libera);
  }
  const std::string busca = a.sufixo == "Sicoob" ? "SpeedButton29" : "btn" + a.sufixo + "BancoFornecedor";
  if (TControl* b = achado(*this, busca)) b->SetEnabled(libera);
}

// Runs the bank field's exit handler as if the user had just left it, so that whatever depends on
// the bank code is brought up to date. Without a positive bank code there is nothing to look up
// and the handler is not called.
void TF_Titulo_Pagar_Detalhe_Modalidade::bancoCreditoSaida(const Aba& a) {
  if (valorDe(row().FieldByName("CODIGO_BANCO_FORNECEDOR").Value()) <= 0) return;
  auto* e = dynamic_cast<TDBEdit*>(achado(*this, a.sufixo == "Sicoob" ? "DBEdit156" : "edt" + a.sufixo + "BancoFornecedor"));
  if (e && e->OnExit) e->OnExit(e);
}

// The title counterpart of bancoCreditoSaida: it works on the title sub-tab's own bank field and
// tests the shown text instead of the column. The boleto grid is built in either case.
void TF_Titulo_Pagar_Detalhe_Modalidade::tituloBancoLista(const Aba& a) {
  MontaGridCampoBoleto();
  auto* e = dynamic_cast<TDBEdit*>(achado(*this, a.sufixo == "Sicoob" ? "DBEdtCodBancoFornSicoob"
                                                                      : "edt" + a.sufixo + "BancoFornecedorTT"));
  if (e && !e->Text().empty() && e->OnExit) e->OnExit(e);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::tributoBancoLista(const Aba& a, const std::string& codigo) {
  // The reference and INSS panels belong to mode "16" alone, and a bank may lack either of them.
  // limpaC follows the same rule when it keeps those columns.
  for (unsigned k : {unsigned(Referencia), unsigned(CodigoInss)})
    if (TPanel* p = a.painel(k)) p->SetVisible(codigo == "16");
  (a.sufixo == "Sicoob" ? static_cast<TControl*>(a.painel(DadosFavorecido)) : a.painel(Favorecido))->SetVisible(false);
  // "16" and "18" take a full date of 8 digits, the other tribute modes month and year in 6. The
  // label and the field's length limit both come from this flag, so that they agree: "17" gives
  // MMAAAA and 6.
  const bool dia = contem("16, 18", codigo);
  if (a.lblExercicio) a.lblExercicio->SetCaption(dia ? "Exercício (DDMMAAAA)" : "Exercício (MMAAAA)");
  if (auto* e = dynamic_cast<TDBEdit*>(achado(*this, "dbeDataExercicio" + a.sufixo))) e->MaxLength = dia ? 8 : 6;
}

// Safra's modes are letter codes. They fall into two sub-tabs, and the account one changes its
// caption and its controls between a transfer and a cheque.
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabModalidadeSafra() {
  TQuery& m = row();
  const Aba& a = m_abas[12];
  const std::string codigo = m.FieldByName("MODALIDADE_PAGAMENTO").AsString();
  const std::optional<Sub> modo =
      modoDe({{"CC, DOC, TED, CHQ", Sub::Credito}, {"CAB, COB", Sub::Liquidacao}}, codigo);
  mostraSub(a, a.painel(Favorecido), nullptr);
  if (m.State() == TDataSetState::dsInsert) limpa(m, {"CODIGO_COMPENSACAO", "TIPO_CHAVE"});
  if (!modo) return;
  mostraSub(a, a.painel(Favorecido), &*modo);
  // The cast is to a reference, so a control of that name which is no radio group raises
  // std::bad_cast instead of being skipped.
  auto grupo = [this](const char* nome) -> TCustomRadioGroup& {
    return dynamic_cast<TCustomRadioGroup&>(Controle(nome));
  };
  if (*modo == Sub::Credito) {
    TTabSheet* conta = a.sub(Sub::Credito);
    // A cheque passes through no clearing house, so the whole panel goes.
    Controle("pnlSafraCamaraCompensacao").SetVisible(codigo != "CHQ");
    if (codigo != "CHQ") {
      conta->SetCaption("DOC / TED / Crédito em Conta");
      TCustomRadioGroup& camara = grupo("rgpSafraCamaraCompensacao");
      // The mode itself settles the clearing house, so the item is selected here and the group
      // locked. The indexes follow the order in montaListas: "DOC" 0, "TED" 1, and "CC" falls to
      // 2.
      camara.SetItemIndex(codigo == "DOC" ? 0 : codigo == "TED" ? 1 : 2);
      camara.SetEnabled(false);
    } else {
      conta->SetCaption("Cheque Administrativo");
    }
    contaFavorecidoLivre(a, true);
    bancoCreditoSaida(a);
    // Index 5 is "OUT" (Outros) and index 0 is "01" (Inclusão). On this sub-tab they are set on
    // each pass, whatever was selected before.
    grupo("rgpSafraTipoDocumento").SetItemIndex(5);
    grupo("rgpSafraOcorrencia").SetItemIndex(0);
    return;
  }
  a.sub(Sub::Liquidacao)->SetCaption("Liquidação de cobrança");
  tituloBancoLista(a);
  // Here the same defaults are applied only when nothing is selected, so a choice already made on
  // the title sub-tab survives.
  if (grupo("rgpSafraTipoDocumentoTT").ItemIndex() < 0) grupo("rgpSafraTipoDocumentoTT").SetItemIndex(5);
  if (grupo("rgpSafraOcorrenciaTT").ItemIndex() < 0) grupo("rgpSafraOcorrenciaTT").SetItemIndex(0);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabModalidadeSofisa() { mostraSofisaSicoob(m_abas[10]); }
void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabModalidadeSicoob() { mostraSofisaSicoob(m_abas[9]); }

// One routine for both banks, as they differ only in their mode lists, control names and favoured
// panel; only Sofisa has PIX modes. Unlike Banrisul and Safra, a new row's columns are not cleared
// up front here.
void TF_Titulo_Pagar_Detalhe_Modalidade::mostraSofisaSicoob(const Aba& a) {
  TQuery& m = row();
  const bool sofisa = a.banco == 637;
  const std::string codigo = m.FieldByName("MODALIDADE_PAGAMENTO").AsString();
  const std::optional<Sub> modo =
      sofisa ? modoDe({{"01, 03, 04, 05, 41, 43, 44, 50, 70", Sub::Credito},
                       {"30, 31", Sub::Liquidacao},
                       {"11", Sub::ContasBarras},
                       {"16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27", Sub::Tributo},
                       {"45, 47", Sub::Pix}},
                      codigo)
             : modoDe({{"01, 03, 05, 41, 43", Sub::Credito},
                       {"30, 31", Sub::Liquidacao},
                       {"11", Sub::ContasBarras},
                       {"16, 17, 18", Sub::Tributo}},
                      codigo);
  // Sicoob keeps the favoured person's data in a panel of its own, and tributoBancoLista hides
  // that same panel, so the two choices must agree.
  TControl* favorecido = sofisa ? static_cast<TControl*>(a.painel(Favorecido)) : a.painel(DadosFavorecido);
  mostraSub(a, favorecido, modo ? &*modo : nullptr);
  if (!modo) return;
  switch (*modo) {
    case Sub::Credito: {
      auto& camara = Controle(sofisa ? "rgpSofisaCamaraCompensacao" : "RdGCamaraCompensacaoSicoob");
      // Enabled first, since the previous mode may have locked it; the fixed modes below lock it
      // again.
      camara.SetEnabled(true);
      bancoCreditoSaida(a);
      if (contem(sofisa ? "03, 41, 43, 44" : "03, 41, 43", codigo)) {
        camara.SetEnabled(false);
        // Only a row in edit is written here. A new row gets the same values a moment later from
        // iniciaLista: "03" gives "700", the other fixed modes "018".
        if (m.State() == TDataSetState::dsEdit)
          m.FieldByName("CODIGO_COMPENSACAO").SetAsString(codigo == "03" ? "700" : "018");
      } else if (editando(m)) {
        // A mode with a free clearing house, such as "01", drops the code left by a fixed one, so
        // that it is not mistaken for the user's choice.
        m.FieldByName("CODIGO_COMPENSACAO").Clear();
      }
      break;
    }
    case Sub::Liquidacao: tituloBancoLista(a); break;
    case Sub::Tributo: tributoBancoLista(a, codigo); break;
    case Sub::Pix:
      // the PIX controls are the PIX unit's: enabled by the mode where they exist
      for (auto [nome, on] : {std::pair{"ckb_Sofisa_tipo_chave_pix", codigo == "45"},
                              std::pair{"edt_Sofisa_chave_pix", codigo == "45"},
                              std::pair{"edt_sofisa_pix_qrcode", codigo == "47"}})
        if (TControl* c = achado(*this, nome)) c->SetEnabled(on);
      if (auto* g = dynamic_cast<TCustomRadioGroup*>(achado(*this, "ckb_sofisa_tipo_do_pagamento"))) g->SetItemIndex(0);
      break;
    case Sub::ContasBarras: leiauteContasLista(a); break;
    default: break;
  }
}

// ---- column defaults of a new row -------------------------------------------------------------------

namespace {

// Common start for a new row, run before the sets below. The account and title sets clear
// TIPO_CONTRIBUINTE again, so the 2 lasts in the tribute modes, where limpaC leaves it alone. A
// bank code of zero becomes null.
void preambulo(TQuery& m) {
  m.FieldByName("TIPO_PESSOA_FAVORECIDO").SetAsString("F");
  m.FieldByName("TIPO_CONTRIBUINTE").SetAsInteger(2);
  if (valorDe(m.FieldByName("CODIGO_BANCO_FORNECEDOR").Value()) == 0) m.FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
}

/// Set A: the barcode and tribute columns; `safra` takes FINALIDADE_DOC in place of INDICATIVO_FORMA_PAGAMENTO.
void limpaA(TQuery& m, bool safra) {
  limpa(m, {"CODIGO_BARRA_BOLETO", "ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL",
            "CODIGO_RECEITA_TRIBUTO", "NUMERO_REFERENCIA_TRIBUTO", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE",
            "NOME_CONTRIBUINTE", "EXERCICIO", "VALOR_OUTRAS_ENTIDADES", "CODIGO_PARAMETRO_PAG_INSS",
            "DESCRICAO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS", "VALOR_DOCUMENTO"});
  limpa(m, {"LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3", "LINHA_DIGITAVEL_BLOCO4",
            "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"});
  // Safra keeps its occurrence in INDICATIVO_FORMA_PAGAMENTO and has just been given "01", so that
  // column must not be cleared for it. For the other banks iniciaLista fills it again afterwards.
  limpa(m, {safra ? "FINALIDADE_DOC" : "INDICATIVO_FORMA_PAGAMENTO"});
}

/// Set B: the columns a title mode does not carry; Safra adds FINALIDADE_DOC and ID_TIPO_CODBAR.
void limpaB(TQuery& m, bool safra) {
  limpa(m, {"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED", "ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL",
            "DIGITO_LACRE_CONECT_SOCIAL", "CODIGO_RECEITA_TRIBUTO", "NUMERO_REFERENCIA_TRIBUTO", "TIPO_CONTRIBUINTE",
            "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE", "EXERCICIO", "VALOR_OUTRAS_ENTIDADES", "CODIGO_PARAMETRO_PAG_INSS",
            "ID_PARAMETRO_PAGAMENTO_INSS", "DESCRICAO_PARAMETRO_PAG_INSS", "CODIGO_BARRA_BOLETO"});
  limpa(m, kLinhaEDatas);
  // For the other banks FINALIDADE_DOC needs no clearing, because iniciaLista overwrites it with
  // "3", and their barcode type is kept in a title mode.
  if (safra) limpa(m, {"FINALIDADE_DOC", "ID_TIPO_CODBAR"});
  else limpa(m, {"INDICATIVO_FORMA_PAGAMENTO"});
}

/// Set C: the columns a tribute mode does not carry; "16" keeps its reference and INSS code.
void limpaC(TQuery& m, const std::string& codigo) {
  limpa(m, {"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED", "INDICATIVO_FORMA_PAGAMENTO",
            "CODIGO_BARRA_BOLETO", "ID_TIPO_CODBAR", "VALOR_DOCUMENTO"});
  limpa(m, kLinhaEDatas);
  // These are the columns behind the two panels that tributoBancoLista shows for "16" alone. Left
  // filled in another mode, they would be stored without the user seeing them.
  if (codigo != "16")
    limpa(m, {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS",
              "DESCRICAO_PARAMETRO_PAG_INSS"});
}

}  // namespace

// The labels show text derived from the row, not bound to it, so they are emptied by hand when the
// values they describe are cleared. Labels not found are skipped.
void TF_Titulo_Pagar_Detalhe_Modalidade::rotulosTitulo(const Aba& a) {
  // the bank name and barcode-type labels of the title sub-tab
  for (const std::string& nome : {"LblBancoForn" + a.sufixo, "LblTipoCodigoBarra" + a.sufixo})
    if (auto* l = dynamic_cast<TLabel*>(achado(*this, nome))) l->SetCaption("");
}

namespace {

/// The insert defaults of Banrisul, Sofisa and Sicoob: the account modes (with the modes after which the
/// barcode type stays, those with a fixed clearing house, whether the purposes are written even when set),
/// the title and the tribute modes.
struct Padroes {
  // Index into m_abas, and the key by which iniciaLista finds its row.
  int aba;
  const char* camara;
  // The codes in fixos must also occur in conta, since they are tested only inside the account
  // branch. anteriores is compared with the mode chosen before, not with the current one.
  const char *conta, *anteriores, *fixos;
  bool sempre;
  const char *titulo, *tributo;
};
// Safra has no row: its letter codes and its own columns are handled in
// IniciaCamposModalidadeSafra. Calling iniciaLista for it would hit the assertion.
constexpr Padroes kPadroes[] = {
    {11, "rgpBanrisulCamaraCompensacao", "01, 03, 10, 41, 43, 45", "01, 10, 03, 41, 43, 45", "03, 41, 43, 10", false,
     "20, 30, 31", "16, 17, 18"},
    {10, "rgpSofisaCamaraCompensacao", "01, 03, 04, 05, 41, 43, 44, 50, 70", "01, 03, 05, 41, 43, 44",
     "03, 41, 43, 44", true, "30, 31", "16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27"},
    {9, "RdGCamaraCompensacaoSicoob", "01, 03, 05, 41, 43", "01, 03, 05, 41, 43", "03, 41, 43", true, "30, 31",
     "16, 17, 18"},
};

}  // namespace

// Returns whether the row is a new one, not whether defaults were written: a mode in none of the
// lists also returns true, so that the caller can add its PIX defaults. A stored row returns false
// and is left unchanged.
bool TF_Titulo_Pagar_Detalhe_Modalidade::iniciaLista(int aba) {
  TQuery& m = row();
  if (m.State() != TDataSetState::dsInsert) return false;
  preambulo(m);
  const Padroes* p = nullptr;
  for (const Padroes& x : kPadroes)
    if (x.aba == aba) p = &x;
  assert(p && "a database-listed bank with insert defaults");
  const Aba& a = m_abas[std::size_t(aba)];
  auto F = [&](const char* c) -> TField& { return m.FieldByName(c); };
  const std::string codigo = F("MODALIDADE_PAGAMENTO").AsString();
  if (contem(p->conta, codigo)) {
    Controle(p->camara).SetEnabled(true);
    limpaA(m, false);
    limpaCodBarraTitulo(a);
    // V_ModalidadePagamento still holds the previous mode here. Going from "30" to "01" clears the
    // barcode type, as "30" is no account mode; going from "03" to "01" keeps it, and so does the
    // first choice, when there is no previous mode.
    if (!V_ModalidadePagamento.empty() && !contem(p->anteriores, V_ModalidadePagamento)) {
      F("ID_TIPO_CODBAR").Clear();
      rotulosTitulo(a);
    }
    // Sofisa and Sicoob get these purposes on each change of account mode, even over a value
    // already chosen. Banrisul fills only the blank ones.
    for (auto [coluna, valor] : {std::pair{"FINALIDADE_TED", "5"}, std::pair{"FINALIDADE_DOC", "20"},
                                 std::pair{"COMP_TIPO_SERVICO", "01"}})
      if (p->sempre || vazio(F(coluna))) F(coluna).SetAsString(valor);
    if (vazio(F("INDICATIVO_FORMA_PAGAMENTO"))) F("INDICATIVO_FORMA_PAGAMENTO").SetAsString("01");
    if (contem(p->fixos, codigo)) {
      Controle(p->camara).SetEnabled(false);
      // On Sicoob "03" gives "700" and "41" gives "018"; "01" is not fixed and ends in the branch
      // below with the column empty.
      F("CODIGO_COMPENSACAO").SetAsString(codigo == "03" ? "700" : "018");
    } else {
      F("CODIGO_COMPENSACAO").Clear();
    }
  } else if (contem(p->titulo, codigo) || contem(p->tributo, codigo)) {
    if (contem(p->titulo, codigo)) {
      // Unlike the tribute branch, a title keeps its barcode type and labels, which is why they
      // are not reset here.
      limpaB(m, false);
    } else {
      limpaC(m, codigo);
      limpaCodBarraTitulo(a);
      rotulosTitulo(a);
    }
    F("FINALIDADE_DOC").SetAsString("3");
  } else {
    return true;  // a mode of no row (or Sofisa's PIX): no code kept
  }
  // Stored last, after the comparison above has used the old value. The early return for a mode
  // outside the lists skips it, so the last listed mode is the one remembered.
  V_ModalidadePagamento = codigo;
  return true;
}

// Mode "45" passes through the account branch of iniciaLista first, which clears
// CODIGO_COMPENSACAO because "45" is not a fixed mode. The PIX code "009" must therefore be
// written after that call, even though contaBanrisul had set it already.
void TF_Titulo_Pagar_Detalhe_Modalidade::IniciaCamposModalidadeBanrisul() {
  if (!iniciaLista(11)) return;
  TQuery& m = row();
  if (m.FieldByName("MODALIDADE_PAGAMENTO").AsString() != "45") return;
  // the PIX defaults: to a key the account goes, to bank data ("05") it stays
  m.FieldByName("CODIGO_COMPENSACAO").SetAsString("009");
  // Tests the index saved by arranjaBancoLista, as TIPO_CHAVE itself is already empty on a new
  // row. With index 4 the bank data are the destination and must survive.
  if (m_tipoChaveEscolhido != 4) {
    limpaDadosBancarios(m);
    limpa(m, {"TIPO_CHAVE", "CHAVE_PIX"});
  }
  limpa(m, {"PIX_QRCODE"});
  limpa(m, kLinhaEDatas);
  // Called after the old key is cleared, with the supplier taken from the editor's main row and
  // not from this detail row.
  ChavePixDoFornecedor(m, m_editor.MainTable->FieldByName("CODIGO_FORNECEDOR").Value());
  // Run again because the key type may have changed since contaBanrisul made the same call, and
  // the controls should match the row's final values.
  ckb_Banrisul_tipo_chave_pix->Click();
}

// Safra's counterpart of iniciaLista, also limited to new rows. "01" and "OUT" are the values
// behind the items that MostraTabModalidadeSafra selects. A mode in neither list gets just these
// common defaults and is not remembered as the previous one.
void TF_Titulo_Pagar_Detalhe_Modalidade::IniciaCamposModalidadeSafra() {
  TQuery& m = row();
  if (m.State() != TDataSetState::dsInsert) return;
  preambulo(m);
  m.FieldByName("INDICATIVO_FORMA_PAGAMENTO").SetAsString("01");
  m.FieldByName("TIPO_DOCUMENTO").SetAsString("OUT");
  const std::string codigo = m.FieldByName("MODALIDADE_PAGAMENTO").AsString();
  if (contem("CC, DOC, TED, CHQ", codigo)) {
    limpaA(m, true);
    limpaCodBarraTitulo(m_abas[12]);
    V_ModalidadePagamento = codigo;
  } else if (contem("CAB, COB", codigo)) {
    limpaB(m, true);
    // limpaB has just cleared Safra's barcode type, so its label would otherwise describe a value
    // that is gone.
    rotulosTitulo(m_abas[12]);
    V_ModalidadePagamento = codigo;
  }
}

// The PIX modes "45" and "47" are in none of Sofisa's lists in kPadroes, so iniciaLista writes no
// account or title defaults for them. What is left to do is drop the bank account, the key, the QR
// code and the boleto data of an earlier mode.
void TF_Titulo_Pagar_Detalhe_Modalidade::IniciaCamposModalidadeSofisa() {
  if (!iniciaLista(10)) return;
  TQuery& m = row();
  if (!contem("45, 47", m.FieldByName("MODALIDADE_PAGAMENTO").AsString())) return;
  limpaDadosBancarios(m);
  limpa(m, {"TIPO_CHAVE", "CHAVE_PIX", "PIX_QRCODE"});
  limpa(m, kLinhaEDatas);
}

// The result is not needed, since Sicoob has no PIX defaults to add.
void TF_Titulo_Pagar_Detalhe_Modalidade::IniciaCamposModalidadeSicoob() { iniciaLista(9); }

// ---- the clearing house of Banrisul (and Safra) ------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::rgpBanrisulCamaraCompensacaoClick(TObject*) {
  TQuery& m = row();
  // The click can arrive while the data set is closed, when no field could be read.
  if (!m.Active()) return;
  const bool pix = rgpBanrisulCamaraCompensacao->ItemIndex() == 2;
  // When the mode has locked the group, contaBanrisul has already set the PIX controls, and this
  // must not override them: under "45" they stay enabled.
  if (rgpBanrisulCamaraCompensacao->Enabled()) pixBanrisul(pix);
  const bool modo45 = m.FieldByName("MODALIDADE_PAGAMENTO").AsString() == "45";
  // Outside mode "45" a PIX key has no use, so any click drops it, even one that picks no PIX.
  if (!modo45 && editando(m)) limpa(m, {"CHAVE_PIX", "TIPO_CHAVE"});
  // PIX, the third item, is accepted under mode "45" alone. The user is told first; Abort then
  // leaves by an exception, so the code that triggered the click does not carry on as if the
  // choice had been accepted.
  if (pix && !modo45) {
    Application->MessageBox("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"",
                            ".:: Opção Não Disponível ::.", MB_OK | MB_ICONINFORMATION);
    platform::Abort();
  }
}

}  // namespace payables
