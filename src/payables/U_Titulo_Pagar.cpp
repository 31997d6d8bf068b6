// U_Titulo_Pagar.cpp - the payable list form as host of the title record.
//
// Owns Q_TituloPagar (cached, UpdateSQL1) and the small queries the record
// editor reads. The dataset's events give a new title its defaults (the
// invoice's when the entry-invoice editor exists), check it before a post
// in a fixed order, regenerate its costs after the post and re-read its
// approval state after an edit. Exports the form and its SQL text.
#include "payables/U_Titulo_Pagar.h"

#include "core/RotinasBanco.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "core/forms/CriaControle.h"

#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <tuple>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

// Both globals stay null until FormCreate fills them, and FormDestroy clears them again. The
// dataset's post events and origens test the editor pointer before using it, while the button
// handlers use it directly and so need FormCreate to have run.
TF_Titulo_Pagar* F_Titulo_Pagar = nullptr;
TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe = nullptr;

// The form's datasets live here by value, and the form's Q_, DS_ and UpdateSQL1 pointers are
// addresses inside this object. They need no deleting of their own and are valid only as long as d
// is.
struct TF_Titulo_Pagar::Impl {
  TQuery tituloPagar, empresa, bloqueia, ocorrencias, validaEmpresa;
  platform::db::TUpdateSQL update;
  // Declared after tituloPagar, so it is destroyed first and does not outlive the query it points
  // to.
  platform::db::TDataSource ds{&tituloPagar};
  /// The server's day of the last opening, which the grid's colours compare with.
  platform::TDateTime hoje = 0;
  /// The company of each item of Combo_Empresa.
  std::vector<double> empresas;
  /// The search value of the last B_Pesquisa, applied by each opening until the next.
  struct Pesquisa {
    // Index of the item chosen in ComboBox1, which is also the index into kCampos and kParametros
    // and the number of the SQL section.
    int campo;
    // Kept as text in its final form, with letter case and % wildcards already applied.
    // aplicaPesquisa converts it to a number or date when the field needs one.
    std::string valor;
  };
  std::optional<Pesquisa> pesquisa;
};

using namespace detalhe;

namespace {

// Upper-cased and trimmed to match the USUARIO column of ESPECIE_TITULO_USUARIO, both when a new
// title picks its default species and when a post checks the right to the species.
std::string usuario() { return platform::UpperCase(platform::Trim(core::BuscaUsuarioBanco())); }

/// Money shown "##,###,##0.00"; a code typed that is not a number is refused with its message
/// before it reaches the row.
void codigosNumericos(TDataSet& q) {
  // FindField gives null for a column the open query lacks, so names that are absent are skipped
  // instead of raising an error.
  for (const char* c : {"VALOR", "VALOR_TITULO", "VALOR_LIQUIDO", "VALOR_ATUALIZADO", "VALOR_ABERTO", "VALOR_PAGO",
                        "VALOR_TOTAL", "VALOR_DOCUMENTO", "TAXA_BOLETO"})
    if (platform::db::TField* f = q.FindField(c)) f->DisplayFormat = "##,###,##0.00";
  for (const char* c : {"CODIGO_EMPRESA", "CODIGO_EMPRESA_LOCAL", "CODIGO_FORNECEDOR", "CODIGO_INDICE", "CODIGO_BANCO",
                        "ID_CONTRATO", "CODIGO_FAVORECIDO"}) {
    platform::db::TField* f = q.FindField(c);
    if (!f) continue;
    // Blank text becomes NULL and not 0, which matters to the code that tests these columns with
    // IsNull, such as the supplier check before a post. For example " 12 " stores 12, "" clears
    // the field, and "12a" shows the message and aborts, leaving the old value in place.
    f->OnSetText = [](platform::db::TField& campo, const std::string& texto) {
      const std::string t = platform::Trim(texto);
      double v = 0;
      if (!t.empty() && !platform::TryStrToFloat(t, v)) {
        MessageDlg("O código informado (" + texto + ") não é um número válido!", TMsgDlgType::mtError, mbOK);
        platform::Abort();
      }
      if (t.empty())
        campo.Clear();
      else
        campo.SetAsFloat(v);
    };
  }
}

// A null date gives an empty string, so the log lines built from it show nothing after the label
// of a title not yet paid.
std::string dataTexto(const platform::db::TField& f) { return f.IsNull() ? std::string() : f.DisplayText(); }

}  // namespace

// Order matters here: the pointers into Impl are set first, then the SQL texts and dataset events,
// then the search panel, whose grid binds to DS_TituloPagar. The form's own events are hooked
// last, and FormCreate relies on the SQL text already being in place because it saves a copy of
// it.
TF_Titulo_Pagar::TF_Titulo_Pagar(TComponent* owner) : TF_EntryGrid2(owner), d(std::make_unique<Impl>()) {
  SetName("F_Titulo_Pagar");
  SetCaption("Título a Pagar");
  SetBounds(0, 0, 900, 560);
  // The base laid its toolbar out before the form had a width.
  for (TControl* c : std::initializer_list<TControl*>{Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel})
    c->SetWidth(Width());
  Q_TituloPagar = &d->tituloPagar;
  UpdateSQL1 = &d->update;
  DS_TituloPagar = &d->ds;
  Q_Empresa = &d->empresa;
  Q_BloqueiaAlteracaoTitulo = &d->bloqueia;
  Q_Ocorrencias = &d->ocorrencias;
  Q_ValidaEmpresa = &d->validaEmpresa;
  for (auto [q, nome] : {std::pair{Q_TituloPagar, "Q_TituloPagar"}, std::pair{Q_Empresa, "Q_Empresa"},
                         std::pair{Q_BloqueiaAlteracaoTitulo, "Q_BloqueiaAlteracaoTitulo"},
                         std::pair{Q_Ocorrencias, "Q_Ocorrencias"}, std::pair{Q_ValidaEmpresa, "Q_ValidaEmpresa"}}) {
    q->Name = nome;
    q->DatabaseName = "Data_Base";
  }
  DS_TituloPagar->Name = "DS_TituloPagar";
  UpdateSQL1->Name = "UpdateSQL1";
  Q_TituloPagar->SQL.SetText(sql_titulo::TituloPagar());
  UpdateSQL1->InsertSQL.SetText(sql_titulo::Insert());
  UpdateSQL1->ModifySQL.SetText(sql_titulo::Modify());
  UpdateSQL1->DeleteSQL.SetText(sql_titulo::Delete());
  // With cached updates a post changes only the local cache. The insert, modify and delete
  // statements of UpdateSQL1 are what write the rows once the cache is applied.
  Q_TituloPagar->UpdateObject = UpdateSQL1;
  Q_TituloPagar->SetCachedUpdates(true);
  // The extra row with code 0 stands for all companies. FormShow selects it in the combo, and
  // Q_TituloPagarBeforeOpen leaves the company criterion off when the EMPRESA parameter is 0.
  Q_Empresa->SQL.SetText(
      "SELECT /*PRG #4043*/ EMPRESA.CODIGO_EMPRESA,\n"
      "       '(' || TO_CHAR(EMPRESA.CODIGO_EMPRESA, '09') || ') ' || EMPRESA.RAZAO_SOCIAL RAZAO_SOCIAL\n"
      "  FROM TALVO_FIS.EMPRESA EMPRESA WHERE TALVO.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1\n"
      "UNION ALL SELECT 0, '<Todas>' FROM DUAL\n"
      " ORDER BY 2");
  Q_BloqueiaAlteracaoTitulo->SQL.SetText(
      "SELECT /*PRG #4043*/ ALTERA_TITULO_PAGAR FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  // A SUM without GROUP BY returns exactly one row, NULL when nothing matches, so the check before
  // a post can read the first field without testing for an empty result. TIPO_COMPLEMENTO = 'N'
  // limits the rows whose text goes through TO_NUMBER.
  Q_Ocorrencias->SQL.SetText(
      "SELECT /*PRG #4043*/ SUM(TO_NUMBER(H.COMPLEMENTO)) COMPLEMENTO\n"
      "  FROM TALVO_FIN.HISTORICO_OCORRENCIA H, TALVO_FIN.OCORRENCIA_PAGAR O\n"
      " WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR\n"
      "   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A'\n"
      "   AND O.ATUALIZA_TITULO = 1");
  Q_ValidaEmpresa->SQL.SetText(
      "SELECT /*PRG #4043*/ E.CODIGO_EMPRESA FROM TALVO.EMPRESAS_PERMITIDAS E WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA");
  Q_TituloPagar->BeforeOpen = [this](TDataSet& q) { Q_TituloPagarBeforeOpen(q); };
  // Done after each opening, so that the fields of the newly opened query carry the money format
  // and the check of typed codes.
  Q_TituloPagar->AfterOpen = [](TDataSet& q) { codigosNumericos(q); };
  Q_TituloPagar->AfterInsert = [this](TDataSet& q) { Q_TituloPagarAfterInsert(q); };
  Q_TituloPagar->BeforePost = [this](TDataSet& q) { Q_TituloPagarBeforePost(q); };
  Q_TituloPagar->AfterPost = [this](TDataSet& q) { Q_TituloPagarAfterPost(q); };
  Q_TituloPagar->AfterEdit = [this](TDataSet& q) { Q_TituloPagarAfterEdit(q); };
  Q_TituloPagar->BeforeDelete = [this](TDataSet& q) { Q_TituloPagarBeforeDelete(q); };
  montaPesquisa();
  montaListagem();
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  B_Novo->OnClick = [this](TObject* s) { B_NovoClick(s); };
  B_Altera->OnClick = [this](TObject* s) { B_AlteraClick(s); };
  B_Exclui->OnClick = [this](TObject* s) { B_ExcluiClick(s); };
}

// Compared with this before clearing, so destroying one instance does not wipe the global when it
// already points to another one. FormDestroy makes the same test, and whichever runs second finds
// nothing to do.
TF_Titulo_Pagar::~TF_Titulo_Pagar() {
  if (F_Titulo_Pagar == this) F_Titulo_Pagar = nullptr;
}

void TF_Titulo_Pagar::FormCreate(TObject* Sender) {
  TF_EntryGrid2::FormCreate(Sender);
  MainTable = Q_TituloPagar;
  F_Titulo_Pagar = this;
  // The editor is owned by this form and is given the same dataset as the list, so what it edits
  // is the list's current row and the events hooked in the constructor apply to it.
  F_Titulo_Pagar_Detalhe = Create<TF_Titulo_Pagar_Detalhe>(this);
  F_Titulo_Pagar_Detalhe->MainTable = Q_TituloPagar;
  v_origem = "O";
  vCapitalGiro = false;
  // The untouched SQL text is kept because a search rewrites the operator of one line.
  // B_PesquisaClick starts each time from this copy.
  sql_titulo_pagar = Q_TituloPagar->SQL.Text();
  Q_BloqueiaAlteracaoTitulo->Close();
  Q_BloqueiaAlteracaoTitulo->ParamByName("CODIGO_EMPRESA").SetValue(core::BuscaEmpresaAtual());
  Q_BloqueiaAlteracaoTitulo->Open();
}

// The order is deliberate: companies are loaded and code 0 selected, the field combo fills the
// operator combo, and only then does the search run. With an empty search word that last call
// simply opens the list with the panel's check boxes.
void TF_Titulo_Pagar::FormShow(TObject* Sender) {
  Q_Empresa->Close();
  Q_Empresa->Open();
  Combo_Empresa->Items().Clear();
  d->empresas.clear();
  // The combo item and the code are added in the same pass, so item i always belongs to
  // empresas[i]. EmpresaSelecionada depends on this, and sorting or editing the combo's items
  // alone would break the link.
  for (Q_Empresa->First(); !Q_Empresa->Eof(); Q_Empresa->Next()) {
    Combo_Empresa->Items().Add(Q_Empresa->FieldByName("RAZAO_SOCIAL").AsString());
    d->empresas.push_back(valorDe(Q_Empresa->FieldByName("CODIGO_EMPRESA").Value()));
  }
  for (std::size_t i = 0; i < d->empresas.size(); ++i)
    if (d->empresas[i] == 0) Combo_Empresa->SetItemIndex(static_cast<int>(i));
  ComboBox1->SetItemIndex(0);
  ComboBox1Change(ComboBox1);
  B_PesquisaClick(B_Pesquisa);
  B_Recibo->SetVisible(configuracao("RECIBO_TITULO_PAGAR") == 1);
  // FormCreate set "O"; from the first show on it is "T". Q_TituloPagarBeforeDelete reads it: with
  // any value but "O", titles that came from invoices, contracts, advances or conversions are
  // refused for deletion.
  v_origem = "T";
  titulo = false;
  v_CadastroContrato = false;
  utiliza_devolucao = 0;
  TF_EntryGrid2::FormShow(Sender);
}

void TF_Titulo_Pagar::FormDestroy(TObject* Sender) {
  TF_EntryGrid2::FormDestroy(Sender);
  // Removed before the editor is freed, so an opening of the query during teardown no longer runs
  // the handler that reads parameters and rebuilds the sections.
  Q_TituloPagar->BeforeOpen = nullptr;
  // Freed here only when this form owns it, then set to null because the dataset events and
  // origens test the pointer.
  if (F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->Owner() == this) {
    F_Titulo_Pagar_Detalhe->Free();
    F_Titulo_Pagar_Detalhe = nullptr;
  }
  if (F_Titulo_Pagar == this) F_Titulo_Pagar = nullptr;
}

// ---- the dataset ----------------------------------------------------------------------------

void TF_Titulo_Pagar::Q_TituloPagarBeforeOpen(TDataSet&) {
  // Builds the WHERE clause of each opening by switching named sections of the SQL text on and
  // off. The parameters set by the caller, such as abreParaPainel, decide which sections are used,
  // so they must be set before Open.
  TQuery& q = *Q_TituloPagar;
  // All the sections are switched off first; otherwise criteria left on by the previous opening
  // would add to the new ones.
  core::AtivaSecoesSQL(q, sql_titulo::Secoes(), false);
  // The date part of the server's clock, kept for the whole life of this opening. The HOJE
  // parameter and the grid's overdue colour therefore use the same day, whatever the workstation's
  // clock says.
  d->hoje = platform::DateOf(core::BuscaDataServidor());
  q.ParamByName("HOJE").SetAsDateTime(d->hoje);
  q.ParamByName("USUARIO").SetAsString(platform::Trim(core::BuscaUsuarioBanco()));
  const Variant ver = busca("SELECT VISUALIZAR_TITULO_PAGAR FROM TALVO_RH.FUNCIONARIO WHERE USERNAME = TRIM(USER)", {});
  std::vector<std::string> on;
  // CRITERIO-U is added when the employee's VISUALIZAR_TITULO_PAGAR reads as 0; CRITERIO-U2 is
  // added in either case.
  if (valorDe(ver) == 0) on.push_back("CRITERIO-U");
  on.push_back("CRITERIO-U2");
  if (valorDe(q.ParamByName("EMPRESA").Value()) != 0) on.push_back("CRITERIO-E");
  if (valorDe(q.ParamByName("RETORNO_PAGFOR").Value()) == 1) on.push_back("CRITERIO-R");
  // A key given in CHAVE takes the place of the open, paid and overdue criteria, so a title asked
  // for by key is found whatever its state. The user, company and PagFor criteria still apply.
  if (valorDe(q.ParamByName("CHAVE").Value()) != 0) {
    on.push_back("CRITERIO-01");
  } else {
    for (const std::string& s :
         sql_titulo::SecoesEstado(q.ParamByName("ABERTO").AsString(), q.ParamByName("LIQUIDADO").AsString(),
                                  q.ParamByName("VENCIDO").AsString()))
      on.push_back(s);
  }
  core::AtivaSecoesSQL(q, on, true);
  // Must follow the switching above, which would otherwise turn the search section off again or
  // leave its parameter unset.
  aplicaPesquisa(q);
}

// ---- the search panel -----------------------------------------------------------------------

namespace {

// The position of each item is a contract shared with kParametros, soComparacao, secaoDoCampo and
// the numeric tests in B_PesquisaClick and aplicaPesquisa. For example item 7 is the due date: it
// binds DATA_VENCIMENTO, accepts a date and switches on CRITERIO-07. A new field belongs at the
// end, with its parameter and SQL section, or all of these must be renumbered.
constexpr const char* kCampos[] = {"Numero_Titulo", "Sequencial_Titulo_Pagar", "Codigo_Especie",
                                   "Numero_Titulo_Banco", "Favorecido", "Nome_Fantasia_Fornecedor",
                                   "Data_Emissao", "Data_Vencimento", "Data_Baixa", "Valor",
                                   "Código Fornecedor"};
/// The parameter each field's section binds.
constexpr const char* kParametros[] = {"NUMERO_TITULO", "CHAVE", "CODIGO_ESPECIE", "NUMERO_TITULO_BANCO",
                                       "FAVORECIDO", "NOME_FANTASIA", "DATA_EMISSAO", "DATA_VENCIMENTO",
                                       "DATA_BAIXA", "VALOR", "CODIGO_FORNECEDOR"};
// These three become LIKE with % added to the value. B_PesquisaClick recognises them by their
// text, so renaming one here means renaming it there too.
constexpr const char* kOperadoresTexto[] = {"Contendo", "Iniciado", "Finalizado"};
constexpr const char* kOperadoresComparacao[] = {"=", "<", "<=", ">", ">=", "<>"};

// True for the key (1), the three dates (6 to 8) and the value (9), which are bound as numbers or
// dates and cannot be matched with LIKE. The supplier code (10) is bound as text and keeps the
// text operators.
bool soComparacao(int campo) { return campo == 1 || (campo >= 6 && campo <= 9); }

std::string secaoDoCampo(int campo) {
  char secao[16];
  // Two digits with a leading zero, to match the section tags in the SQL: 3 gives CRITERIO-03 and
  // 10 gives CRITERIO-10. The result is 11 characters plus the terminator, within the 16 of the
  // buffer.
  std::snprintf(secao, sizeof secao, "CRITERIO-%02d", campo);
  return secao;
}

}  // namespace

void TF_Titulo_Pagar::montaPesquisa() {
  // Everything here is created in code and needs DS_TituloPagar to be assigned already. Each
  // control is created before its label, since rotulo reads the control's width and ties the
  // label's accelerator to it.
  Panel_Pesquisa = core::CriaControle<TPanel>(this, this, "Panel_Pesquisa", 0, 40, 900, 70);
  Panel_Pesquisa->SetCaption("");
  auto rotulo = [&](const char* texto, TWinControl* alvo, int x) {
    auto* l = core::CriaControle<TLabel>(this, Panel_Pesquisa, "", x, 4, alvo->Width(), 14);
    l->SetCaption(texto);
    l->FocusControl = alvo;
  };
  Combo_Empresa = core::CriaControle<TComboBox>(this, Panel_Pesquisa, "Combo_Empresa", 4, 20, 200, 21);
  Combo_Empresa->Style = TComboBoxStyle::csDropDownList;
  Combo_Empresa->OnChange = [this](TObject* s) { Combo_EmpresaCloseUp(s); };
  rotulo("E&mpresa", Combo_Empresa, 4);
  ComboBox1 = core::CriaControle<TComboBox>(this, Panel_Pesquisa, "ComboBox1", 210, 20, 170, 21);
  ComboBox1->Style = TComboBoxStyle::csDropDownList;
  for (const char* c : kCampos) ComboBox1->Items().Add(c);
  ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
  rotulo("&Campo", ComboBox1, 210);
  ComboBox2 = core::CriaControle<TComboBox>(this, Panel_Pesquisa, "ComboBox2", 386, 20, 90, 21);
  ComboBox2->Style = TComboBoxStyle::csDropDownList;
  rotulo("&Operador", ComboBox2, 386);
  Word_Search = core::CriaControle<TEdit>(this, Panel_Pesquisa, "Word_Search", 482, 20, 160, 21);
  rotulo("Co&nteúdo", Word_Search, 482);
  B_Pesquisa = core::CriaControle<TSpeedButton>(this, Panel_Pesquisa, "B_Pesquisa", 646, 18, 80, 24);
  B_Pesquisa->SetCaption("&Pesquisa");
  B_Pesquisa->OnClick = [this](TObject* s) { B_PesquisaClick(s); };
  RadioMaiuscula = core::CriaControle<TRadioButton>(this, Panel_Pesquisa, "RadioMaiuscula", 4, 46, 100, 17);
  RadioMaiuscula->SetCaption("&Maiúsculas");
  RadioMaiuscula->SetChecked(true);
  RadioMinuscula = core::CriaControle<TRadioButton>(this, Panel_Pesquisa, "RadioMinuscula", 108, 46, 100, 17);
  RadioMinuscula->SetCaption("Mi&núsculas");
  RadioIdentico = core::CriaControle<TRadioButton>(this, Panel_Pesquisa, "RadioIdentico", 212, 46, 90, 17);
  RadioIdentico->SetCaption("&Idêntico");
  int x = 330;
  // The tuples hold the addresses of the member pointers, so the loop assigns CheckBox1 to
  // CheckBox4 themselves. With a step of 94 they start at 330, 424, 518 and 612.
  for (auto [c, nome, texto] : {std::tuple{&CheckBox1, "CheckBox1", "Abertos"},
                                std::tuple{&CheckBox2, "CheckBox2", "Liquidados"},
                                std::tuple{&CheckBox3, "CheckBox3", "Vencidos"},
                                std::tuple{&CheckBox4, "CheckBox4", "PagFor"}}) {
    *c = core::CriaControle<TCheckBox>(this, Panel_Pesquisa, nome, x, 46, 90, 17);
    (*c)->SetCaption(texto);
    x += 94;
  }
  CheckBox1->SetChecked(true);
  DBGrid1 = core::CriaControle<TDBGrid>(this, this, "DBGrid1", 0, 112, 900, 420);
  DBGrid1->SetDataSource(DS_TituloPagar);
  DBGrid1->ReadOnly = true;
  // The grid is for choosing rows only: in-place editing is removed and several rows can be
  // marked. Changes go through the editor, opened by a double click.
  DBGrid1->Options = (DBGrid1->Options & ~dgEditing) | dgMultiSelect;
  for (auto [campo, titulo] : {std::pair{"CODIGO_EMPRESA", "Empresa"}, std::pair{"SEQUENCIAL_TITULO_PAGAR", "Chave"},
                               std::pair{"CODIGO_ESPECIE", "Espécie"}, std::pair{"NUMERO_TITULO", "Número"},
                               std::pair{"CODIGO_FORNECEDOR", "Fornecedor"},
                               std::pair{"RAZAO_SOCIAL_FORNECEDOR", "Favorecido"},
                               std::pair{"DATA_VENCIMENTO", "Vencimento"}, std::pair{"CIFRA", "Moeda"},
                               std::pair{"VALOR", "Valor"}, std::pair{"SITUACAO", "Situação"},
                               std::pair{"RETORNO", "PagFor"}, std::pair{"VALOR_ATUALIZADO", "Valor Atualizado"},
                               std::pair{"VALOR_PAGO", "Valor Pago"},
                               std::pair{"NUMERO_TITULO_BANCO", "Nº Título Banco"},
                               std::pair{"DATA_VENCIMENTO_ORIGINAL", "Vencto Original"},
                               std::pair{"DATA_BAIXA", "Liquidação"}, std::pair{"CODIGO_TIPO_BAIXA", "Tipo Baixa"},
                               std::pair{"DESCRICAO_MODALIDADE_PAGAMENTO", "Modalidade Pagamento"},
                               std::pair{"CODIGO_BANCO_PAGAMENTO", "Banco Pagamento"},
                               std::pair{"CODIGO_AGENCIA_PAGAMENTO", "Agência Pagamento"},
                               std::pair{"NUMERO_CONTA_PAGAMENTO", "Conta Corrente Pagamento"},
                               std::pair{"DOCUMENTO_PAGAMENTO", "Documento Pagamento"}})
    DBGrid1->AddColumn(campo, titulo, 90);
  // The index counts from 0 in the list above, where Empresa is 0 and PagFor is 10. A column
  // inserted before PagFor moves the narrow width to the wrong one unless this number changes as
  // well.
  DBGrid1->Columns(10).Width = 40;  // the electronic-payment return, drawn as an icon
  // The current row of a focused grid is white. Otherwise an unpaid title is red when due before
  // the day of the last opening, else blue, and a paid one keeps the default colour. With hoje at
  // 10 March, an unpaid title due on the 9th is red and one due on the 10th is blue; one without a
  // due date is blue too.
  DBGrid1->OnGetRowStyle = [this](TDBGrid& g, int, bool atual, TDBGridRowStyle& estilo) {
    TQuery& q = *Q_TituloPagar;
    if (atual && g.Focused()) {
      estilo.TextColor = clWhite;
    } else if (q.FieldByName("DATA_BAIXA").IsNull()) {
      const platform::db::TField& v = q.FieldByName("DATA_VENCIMENTO");
      estilo.TextColor = !v.IsNull() && platform::DateOf(v.AsDateTime()) < d->hoje ? clRed : clBlue;
    }
  };
  DBGrid1->OnDblClick = [this](TObject* s) { B_AlteraClick(s); };
  // Hooked after the initial CheckBox1 state is set, so building the panel does not run these
  // handlers.
  CheckBox2->OnClick = [this](TObject* s) { CheckBox2Click(s); };
  CheckBox4->OnClick = [this](TObject* s) { CheckBox4Click(s); };
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F9) B_Pesquisa->Click();
  };
  // Lets the form see keys before the focused control does, which is what makes F9 start the
  // search from any field.
  KeyPreview = true;
}

// With no item selected the result is 0, the same code as the row for all companies, so the
// company filter is then off.
double TF_Titulo_Pagar::EmpresaSelecionada() const {
  const int i = Combo_Empresa->ItemIndex();
  return i >= 0 && static_cast<std::size_t>(i) < d->empresas.size() ? d->empresas[static_cast<std::size_t>(i)] : 0;
}

void TF_Titulo_Pagar::ComboBox1Change(TObject*) {
  // The operators are rebuilt for the chosen field, and the first becomes the selection:
  // "Contendo" for text fields, "=" for the key, dates and value. An operator picked earlier is
  // lost when the field changes.
  ComboBox2->Items().Clear();
  if (!soComparacao(ComboBox1->ItemIndex()))
    for (const char* o : kOperadoresTexto) ComboBox2->Items().Add(o);
  for (const char* o : kOperadoresComparacao) ComboBox2->Items().Add(o);
  ComboBox2->SetItemIndex(0);
}

// PagFor and Liquidados exclude each other. Ticking this box clears CheckBox2, and CheckBox2Click
// clears this one when it is ticked. Both handlers do nothing when their own box is being cleared,
// so the two cannot keep triggering each other.
void TF_Titulo_Pagar::CheckBox4Click(TObject*) {
  if (!CheckBox4->Checked()) return;
  CheckBox1->SetChecked(true);
  CheckBox3->SetChecked(true);
  CheckBox2->SetChecked(false);
}

void TF_Titulo_Pagar::CheckBox2Click(TObject*) {
  if (CheckBox2->Checked()) CheckBox4->SetChecked(false);
}

// Choosing a company reopens the list without the last search. The typed word stays in its box but
// has no effect until the search button is used again.
void TF_Titulo_Pagar::Combo_EmpresaCloseUp(TObject*) {
  TQuery& q = *Q_TituloPagar;
  q.Close();
  d->pesquisa.reset();
  abreParaPainel(q);
}

// Expects a closed query. The parameters set here are read back by Q_TituloPagarBeforeOpen, which
// Open triggers, to choose the SQL sections.
void TF_Titulo_Pagar::abreParaPainel(TQuery& q) {
  auto sn = [](TCheckBox* c) { return std::string(c->Checked() ? "S" : "N"); };
  q.ParamByName("EMPRESA").SetAsFloat(EmpresaSelecionada());
  // Zero makes the opening use the check boxes for the state. A search by key still works, because
  // aplicaPesquisa puts the typed key into CHAVE after the sections have been chosen.
  q.ParamByName("CHAVE").SetAsFloat(0);
  q.ParamByName("ABERTO").SetAsString(sn(CheckBox1));
  q.ParamByName("LIQUIDADO").SetAsString(sn(CheckBox2));
  q.ParamByName("VENCIDO").SetAsString(sn(CheckBox3));
  q.ParamByName("RETORNO_PAGFOR").SetAsInteger(CheckBox4->Checked() ? 1 : 0);
  q.Open();
}

// Validates the typed value, shapes it for the operator, rewrites that field's line in a fresh
// copy of the SQL and reopens the list. An empty word is not an error: the list opens with the
// company and check boxes alone.
void TF_Titulo_Pagar::B_PesquisaClick(TObject*) {
  TQuery& q = *Q_TituloPagar;
  std::string valor = platform::Trim(Word_Search->Text());
  const int campo = ComboBox1->ItemIndex();
  const bool pesquisa = !valor.empty() && campo >= 0 && campo < static_cast<int>(std::size(kCampos));
  const std::string operador = ComboBox2->Text();
  const bool texto = operador == "Contendo" || operador == "Iniciado" || operador == "Finalizado";
  if (pesquisa) {
    // a value the field cannot take is refused before the list is touched
    double n = 0;
    platform::TDateTime data = 0;
    if (((campo == 1 || campo == 9) && !platform::TryStrToFloat(valor, n)) ||
        (campo >= 6 && campo <= 8 && !platform::TryStrToDate(valor, data))) {
      MessageDlg("O valor informado (" + valor + ") não serve ao campo " + kCampos[campo] + "!",
                 TMsgDlgType::mtError, mbOK);
      if (Word_Search->CanFocus()) Word_Search->SetFocus();
      // Leaves before the query is closed, so the rows on screen and the previous search stay as
      // they were.
      platform::Abort();
    }
    // The value is changed, not the column, so the choice has to match how the data is stored;
    // "Idêntico" sends the text as typed. Typing "silva" with Maiúsculas gives "%SILVA%" for
    // Contendo, "SILVA%" for Iniciado and "%SILVA" for Finalizado.
    if (RadioMaiuscula->Checked()) valor = platform::AnsiUpperCase(valor);
    else if (RadioMinuscula->Checked()) valor = platform::AnsiLowerCase(valor);
    if (operador == "Contendo") valor = "%" + valor + "%";
    else if (operador == "Iniciado") valor += "%";
    else if (operador == "Finalizado") valor = "%" + valor;
  }
  TCursorGuard espera;
  q.Close();
  // Starting from the saved text puts the "=" back in the line a former search changed; without
  // it, a second search on the same field would find LIKE where it looks for "=".
  q.SQL.SetText(sql_titulo_pagar);
  d->pesquisa.reset();
  if (pesquisa) {
    d->pesquisa = Impl::Pesquisa{campo, valor};
    // the field's line compares with the operator (once per search: the text is set back above)
    const std::string secao = secaoDoCampo(campo);
    std::string sql;
    // The section tag and its comparison must stand on the same line of the SQL, since the line is
    // found by its tag. For field 7 with ">=", the "=" on the CRITERIO-07 line becomes ">="; the
    // text operators put LIKE there.
    for (std::size_t i = 0; i < q.SQL.Count(); ++i) {
      std::string l = q.SQL[i];
      if (l.find(secao) != std::string::npos) l = core::SubstituiTexto(l, "=", texto ? "LIKE" : operador);
      sql += l + "\n";
    }
    q.SQL.SetText(sql);
  }
  abreParaPainel(q);
}

// Runs within each opening and puts the remembered search on top of the other criteria, which is
// how it survives a plain close and open. The conversions can rely on B_PesquisaClick having
// tested the value before storing it.
void TF_Titulo_Pagar::aplicaPesquisa(TQuery& q) {
  if (!d->pesquisa) return;
  const Impl::Pesquisa& p = *d->pesquisa;
  core::AtivaSecoesSQL(q, {secaoDoCampo(p.campo)}, true);
  platform::db::TParam& par = q.ParamByName(kParametros[p.campo]);
  if (p.campo == 1 || p.campo == 9)
    par.SetAsFloat(platform::StrToFloat(p.valor));
  else if (p.campo >= 6 && p.campo <= 8)
    par.SetAsDateTime(platform::StrToDate(p.valor));
  else
    par.SetAsString(p.valor);
}

// Fills a new row from the general to the particular: key, companies, fixed defaults, species and
// currency, then the values of an open entry invoice. The last part must stay after the rest
// because it overwrites the company, the origin "D" and the zero value.
void TF_Titulo_Pagar::Q_TituloPagarAfterInsert(TDataSet& t) {
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  // 1, 2, 3
  F("SEQUENCIAL_TITULO_PAGAR").SetValue(
      busca("SELECT /*PRG #4043*/ TALVO_FIN.SQ_TITULO_PAGAR.NEXTVAL SEQUENCIAL FROM DUAL", {}));
  const Variant atual = core::BuscaEmpresaAtual();
  Variant empresa = atual;
  // The current row of Q_Empresa wins over the session's company, except for code 0, which means
  // all companies and cannot own a title.
  if (Q_Empresa->Active() && !Q_Empresa->IsEmpty() && valorDe(Q_Empresa->FieldByName("CODIGO_EMPRESA").Value()) != 0)
    empresa = Q_Empresa->FieldByName("CODIGO_EMPRESA").Value();
  F("CODIGO_EMPRESA").SetValue(empresa);
  F("RAZAO_SOCIAL_EMPRESA").SetValue(core::BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", empresa));
  Variant local = busca("SELECT CODIGO_EMPRESA_LOCAL_TIT_PAGAR FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :e",
                        {{"e", atual}});
  // The collection site comes from the parameters of the session's company, not of the company
  // just chosen for the title, and falls back to the session's company when none is set.
  if (local.IsClear()) local = atual;
  F("CODIGO_EMPRESA_LOCAL").SetValue(local);
  F("RAZAO_SOCIAL_LOCAL").SetValue(core::BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", local));
  // 4
  F("CODIGO_USUARIO").SetAsInteger(core::BuscaCodigoUsuarioBanco());
  F("ORIGEM").SetAsString("D");
  F("USUARIO_CRIACAO").SetAsString(core::BuscaUsuarioBanco());
  F("MODALIDADE_PAGAMENTO").SetAsString("00");
  for (const char* c : {"VALOR", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA",
                        "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS", "VALOR_CARTEIRA",
                        "TAXA_BOLETO", "VALOR_FECHAMENTO_CAMBIO"})
    F(c).SetAsFloat(0);
  F("TIPO_DESCONTO").SetAsString("P");
  F("DESC_TIPO_DESCONTO").SetAsString("%");
  // 5: DUP, then TIT, then any other
  {
    auto q = core::NovaQuery();
    // Only species granted to the user are offered, and the first row is taken: DUP if granted,
    // else TIT, else the one with the lowest key. The same grant is tested again before the post.
    q->SQL.SetText("SELECT E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE, E.DESCRICAO\n"
                   "  FROM TALVO_FIN.ESPECIE_TITULO E, TALVO_FIN.ESPECIE_TITULO_USUARIO U\n"
                   " WHERE U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :USUARIO\n"
                   " ORDER BY DECODE(E.CODIGO_ESPECIE, 'DUP', 1, 'TIT', 2, 3), E.SEQUENCIAL_ESPECIE_TITULO");
    q->ParamByName("USUARIO").SetAsString(usuario());
    q->Open();
    if (q->IsEmpty()) {
      F("SEQUENCIAL_ESPECIE_TITULO").SetAsInteger(0);
    } else {
      F("SEQUENCIAL_ESPECIE_TITULO").SetValue(q->Fields(0).Value());
      F("CODIGO_ESPECIE").SetValue(q->Fields(1).Value());
      F("DESCRICAO_ESPECIE_TITULO").SetValue(q->Fields(2).Value());
    }
  }
  // 6
  auto moeda = [&] {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT E.CODIGO_INDICE, I.DESCRICAO FROM TALVO_FIS.EMPRESA E, TALVO_FIN.INDICE I\n"
                   " WHERE E.CODIGO_EMPRESA = :e AND I.CODIGO_INDICE = E.CODIGO_INDICE");
    q->ParamByName("e").SetValue(F("CODIGO_EMPRESA").Value());
    q->Open();
    // Without a matching company currency the fields are left as they are instead of being
    // blanked.
    if (q->IsEmpty()) return;
    F("CODIGO_INDICE").SetValue(q->Fields(0).Value());
    F("DESCRICAO_INDICE").SetValue(q->Fields(1).Value());
  };
  moeda();
  // These follow the format that VALOR received when the query opened, so the two cannot drift
  // apart.
  for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"}) F(c).DisplayFormat = F("VALOR").DisplayFormat;
  // 7: the invoice being edited
  if (entry_invoice::F_Nota_Entrada_Detalhe_Novo && entry_invoice::F_Nota_Entrada_Detalhe_Novo->MainTable &&
      entry_invoice::F_Nota_Entrada_Detalhe_Novo->MainTable->Active()) {
    TQuery& nota = *entry_invoice::F_Nota_Entrada_Detalhe_Novo->MainTable;
    auto N = [&](const char* c) { return nota.FieldByName(c).Value(); };
    F("SEQUENCIAL_NOTA_ENTRADA").SetValue(N("SEQUENCIAL_NOTA_ENTRADA"));
    F("CODIGO_EMPRESA").SetValue(N("CODIGO_EMPRESA"));
    // An invoice has a supplier or, failing that, a client; just one of the two columns is filled.
    if (!N("CODIGO_FORNECEDOR").IsClear())
      F("CODIGO_FORNECEDOR").SetValue(N("CODIGO_FORNECEDOR"));
    else
      F("CODIGO_CLIENTE").SetValue(N("CODIGO_CLIENTE"));
    F("ORIGEM").SetAsString("M");
    F("VALOR").SetValue(N("VALOR_TOTAL"));
    const std::string nf = N("NOTA_ENTRADA").IsClear() ? "" : nota.FieldByName("NOTA_ENTRADA").AsString();
    F("NUMERO_TITULO").SetAsString(nf);
    F("NUMERO_TITULO_BANCO").SetAsString(nf);
    // Runs one lookup by key and, if it yields a species, copies its key, code and description.
    // The returned flag lets the && below stop at the first source that answers: the invoice
    // category, then the company's materials parameters. Only if both fail is the invoice's own
    // species code looked up.
    auto especie = [&](const std::string& sql, const Variant& chave) {
      auto q = core::NovaQuery();
      q->SQL.SetText(sql);
      q->ParamByName("k").SetValue(chave);
      q->Open();
      if (q->IsEmpty() || q->Fields(0).IsNull()) return false;
      F("SEQUENCIAL_ESPECIE_TITULO").SetValue(q->Fields(0).Value());
      F("CODIGO_ESPECIE").SetValue(q->Fields(1).Value());
      F("DESCRICAO_ESPECIE_TITULO").SetValue(q->Fields(2).Value());
      return true;
    };
    const std::string campos = "SELECT E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE, E.DESCRICAO FROM TALVO_FIN.ESPECIE_TITULO E, ";
    if (!especie(campos + "TALVO_MAT.CATEGORIA_NOTA_ENTRADA C WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :k "
                          "AND E.SEQUENCIAL_ESPECIE_TITULO = C.SEQUENCIAL_ESPECIE_TITULO",
                 N("SEQUENCIAL_CATEGORIA_ENTRADA")) &&
        !especie(campos + "TALVO_MAT.PARAMETRO_MATERIAIS P WHERE P.CODIGO_EMPRESA = :k "
                          "AND E.SEQUENCIAL_ESPECIE_TITULO = P.SEQUENCIAL_ESPECIE_DEFAULT",
                 N("CODIGO_EMPRESA"))) {
      const Variant k = busca("SELECT SEQUENCIAL_ESPECIE_TITULO FROM TALVO_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = :e",
                              {{"e", N("ESPECIE")}});
      if (!k.IsClear()) F("SEQUENCIAL_ESPECIE_TITULO").SetValue(k);
    }
    F("RAZAO_SOCIAL_FORNECEDOR").SetValue(
        F("CODIGO_FORNECEDOR").IsNull()
            ? Variant::Null()
            : core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "",
                                    F("CODIGO_FORNECEDOR").Value()));
  }
  // 8
  F("DATA_EMISSAO").SetAsDateTime(platform::Date());
}

// Number of days back from today that a hand-typed title may be issued. A fraction is cut off, and
// zero or less switches the emission window off in habilitarDataEmissao.
int TF_Titulo_Pagar::DiasEmissaoAvulso() {
  const Variant n = busca("SELECT VALOR_N FROM TALVO_FIS.PARAMETRO_CONTABIL WHERE NOME = 'p$dias_emissao_titulo_avulso'", {});
  return static_cast<int>(valorDe(n));
}

// The window concerns new titles still carrying the origin "D" that the insert gives. One filled
// from an entry invoice has "M" and is not tested, nor is a title being edited.
bool TF_Titulo_Pagar::habilitarDataEmissao(TDataSet& dataSet) {
  return dataSet.State() == TDataSetState::dsInsert && dataSet.FieldByName("ORIGEM").AsString() == "D" &&
         DiasEmissaoAvulso() > 0;
}

// The checks run in a fixed order and the first refusal is the one the user sees. Values that
// later steps read are settled earlier: step 3 sets the species key that step 12 tests. The code
// counts on recusa not returning, as step 5 uses the parsed number right after it.
void TF_Titulo_Pagar::Q_TituloPagarBeforePost(TDataSet& t) {
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  TF_Titulo_Pagar_Detalhe* editor = F_Titulo_Pagar_Detalhe;
  // 1
  if (F("MODALIDADE_PAGAMENTO").IsNull()) F("MODALIDADE_PAGAMENTO").SetAsString("00");
  // 2
  if (F("RAZAO_SOCIAL_FORNECEDOR").IsNull()) recusa("Fornecedor inexistente ou inativo!", TMsgDlgType::mtError);
  // 3
  {
    // The key is derived again from the code in the row, so the code is what counts if the two
    // disagree.
    const Variant k = busca("SELECT SEQUENCIAL_ESPECIE_TITULO FROM TALVO_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = :c",
                            {{"c", F("CODIGO_ESPECIE").Value()}});
    if (k.IsClear())
      throw platform::Exception("Espécie de título inexistente: " + F("CODIGO_ESPECIE").AsString());
    F("SEQUENCIAL_ESPECIE_TITULO").SetValue(k);
  }
  // 4
  F("FAVORECIDO").SetValue(busca("SELECT /*PRG #4043*/ SUBSTR(TALVO_FIN.DESCRICAO_TITULO(:SEQUENCIAL_TITULO_PAGAR),0,40) "
                                 "favorecido FROM DUAL",
                                 {{"SEQUENCIAL_TITULO_PAGAR", F("SEQUENCIAL_TITULO_PAGAR").Value()}}));
  // 5
  if (F("ORIGEM").AsString() == "C") {
    // For origin "C" the document holds an enrolment number. Text that is not a number and an
    // enrolment of another company end in the same message.
    double matricula = 0;
    if (!platform::TryStrToFloat(F("DOCUMENTO").AsString(), matricula))
      recusa("A matrícula informada não pertence a mesma empresa do título!", TMsgDlgType::mtError);
    const Variant m = busca("SELECT M.ID_MATRICULA FROM TALVO_ACAD.MATRICULA M, TALVO_ACAD.SERIE S, TALVO_ACAD.CURSO C\n"
                            " WHERE S.ID_SERIE = M.ID_SERIE AND C.ID_CURSO = S.ID_CURSO\n"
                            "   AND C.CODIGO_EMPRESA = :codigo_empresa AND M.ID_MATRICULA = :id_matricula",
                            {{"codigo_empresa", F("CODIGO_EMPRESA").Value()}, {"id_matricula", Variant(matricula)}});
    if (m.IsClear()) recusa("A matrícula informada não pertence a mesma empresa do título!", TMsgDlgType::mtError);
  }
  // 6
  if (editor && editor->Q_Custo_Titulo_Pagar->Active() && !editor->Q_Custo_Titulo_Pagar->IsEmpty()) {
    auto q = core::NovaQuery();
    // Whole days between emission and due date, compared with the limit of the collection company.
    // With a limit of 365, a title issued on 1 January 2023 may fall due on 1 January 2024 (365
    // days) but not on the 2nd (366). A limit of zero or less means no check, and a title without
    // cost rows in the editor is not tested.
    q->SQL.SetText("SELECT DIAS_VENCIMENTO_FUTURO_PAGAR, (TRUNC(:data_vencimento) - TRUNC(:data_emissao)) DIAS\n"
                   "  FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :empresa");
    q->ParamByName("data_vencimento").SetValue(F("DATA_VENCIMENTO").Value());
    q->ParamByName("data_emissao").SetValue(F("DATA_EMISSAO").Value());
    q->ParamByName("empresa").SetValue(F("CODIGO_EMPRESA_LOCAL").Value());
    q->Open();
    if (!q->IsEmpty()) {
      const double limite = valorDe(q->Fields(0).Value());
      if (limite > 0 && valorDe(q->Fields(1).Value()) > limite)
        recusa("Data vencimento maior que " + q->Fields(0).AsString() + " dias!", TMsgDlgType::mtInformation);
    }
  }
  // 7
  if (!F("CODIGO_FORNECEDOR").IsNull()) {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT SITUACAO, ID_ENTIDADE FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :codigo_fornecedor");
    q->ParamByName("codigo_fornecedor").SetValue(F("CODIGO_FORNECEDOR").Value());
    q->Open();
    // The supplier itself may be inactive ("I"), or the entity behind it may be; either one stops
    // the post. A supplier without an entity is judged by its own status alone.
    if (!q->IsEmpty()) {
      if (q->Fields(0).AsString() == "I") recusa("ATENÇÃO: Este fornecedor está inativo !", TMsgDlgType::mtError);
      if (!q->Fields(1).IsNull() && core::EntidadeAtiva(q->Fields(1).AsFloat()) == 0)
        recusa("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
               TMsgDlgType::mtError);
    }
  }
  // 8
  if (F("ORIGEM").AsString() == "T" && valorDe(F("CONTRATO_CAMBIO").Value()) == 0) {
    if (valorDe(F("ID_CONTRATO").Value()) == 0) recusa("É necessário informar o contrato !", TMsgDlgType::mtWarning);
    // NVL accepts a contract that names no supplier for whichever supplier the title has. If the
    // title's supplier is null, the comparison is never true in Oracle and the contract is
    // refused.
    const Variant c = busca("SELECT C.ID_CONTRATO FROM TALVO_FIN.CONTRATO C, TALVO_FIN.TIPO_CONTRATO T\n"
                            " WHERE C.ID_CONTRATO = :id AND T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO\n"
                            "   AND T.TIPO IN ('FO', 'DP', 'CG')\n"
                            "   AND NVL(C.CODIGO_FORNECEDOR, :p_fornecedor) = :p_fornecedor",
                            {{"id", F("ID_CONTRATO").Value()}, {"p_fornecedor", F("CODIGO_FORNECEDOR").Value()}});
    if (c.IsClear()) recusa("Este contrato não pertence a este fornecedor !", TMsgDlgType::mtWarning);
  }
  // 9: the abatement is always the sum of the abatement occurrences
  {
    Q_Ocorrencias->Close();
    Q_Ocorrencias->ParamByName("SEQUENCIAL_TITULO_PAGAR").SetValue(F("SEQUENCIAL_TITULO_PAGAR").Value());
    Q_Ocorrencias->Open();
    const double soma = valorDe(Q_Ocorrencias->Fields(0).Value());
    // Written only when it differs, so a correct abatement is not marked as changed. A value typed
    // by hand is replaced by the sum here.
    if (valorDe(F("ABATIMENTO").Value()) != soma) F("ABATIMENTO").SetAsFloat(soma);
  }
  // 10
  for (auto [campo, texto] : {std::pair{"CODIGO_EMPRESA", "Empresa não permitida para este usuário! "},
                              std::pair{"CODIGO_EMPRESA_LOCAL", "Local de Cobrança não permitido para este usuário! "}}) {
    // Reopened for each of the two columns, so the user needs access to the title's company and to
    // its collection site.
    Q_ValidaEmpresa->Close();
    Q_ValidaEmpresa->ParamByName("CODIGO_EMPRESA").SetValue(F(campo).Value());
    Q_ValidaEmpresa->Open();
    if (Q_ValidaEmpresa->IsEmpty()) recusa(texto, TMsgDlgType::mtError);
  }
  // 11
  if (valorDe(F("DESCONTO").Value()) != 0 && F("DATA_DESCONTO").IsNull()) {
    MessageDlg("Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por favor, "
               "verifique!",
               TMsgDlgType::mtError, mbOK);
    // The focus moves to the discount date before Abort, which leaves the post through a silent
    // exception after the message has been shown.
    if (editor) foca(editor->DBDateEdit4);
    platform::Abort();
  }
  // 12
  if (busca("SELECT 1 FROM TALVO_FIN.ESPECIE_TITULO_USUARIO EU WHERE EU.ID_ESPECIE_TITULO = :SEQUENCIAL_ESPECIE_TITULO "
            "AND EU.USUARIO = :USUARIO",
            {{"SEQUENCIAL_ESPECIE_TITULO", F("SEQUENCIAL_ESPECIE_TITULO").Value()}, {"USUARIO", Variant(usuario())}})
          .IsClear()) {
    MessageDlg("Espécie de título não permitida para o usuário! Por favor, verifique!", TMsgDlgType::mtError, mbOK);
    if (editor) foca(editor->DBEdit15);
    platform::Abort();
  }
  // 13
  F("TIPO_DESCONTO").SetAsString(F("DESC_TIPO_DESCONTO").AsString() == "%" ? "P" : "V");
  // 14: the emission window of hand-typed titles
  if (habilitarDataEmissao(t)) {
    const int n = DiasEmissaoAvulso();
    const platform::TDateTime hoje = platform::Date();
    const platform::TDateTime emissao = platform::DateOf(F("DATA_EMISSAO").AsDateTime());
    // Both ends are included: with n = 5 and today the 20th, the 15th to the 20th pass, while the
    // 14th and the 21st are refused. An empty date is refused as well. The time of day was cut off
    // above, so it cannot push today's date past the upper end.
    if (!F("DATA_EMISSAO").IsNull() && emissao >= hoje - n && emissao <= hoje) {
      if (editor) {
        // Once accepted, the date is locked in the editor so it cannot be changed after the check.
        editor->DBDateEdit1->SetEnabled(false);
        editor->DBDateEdit1->SetColor(clBtnFace);
      }
    } else {
      Application->MessageBox("Data de Emissão não permitida!\n Informe uma data entre " + platform::DateToStr(hoje - n) + " e " +
                     platform::DateToStr(hoje),
                 "Atenção", MB_ICONWARNING | MB_OK);
      platform::Abort();
    }
  }
  // 15
  if (valorDe(F("CODIGO_FAVORECIDO").Value()) <= 0) {
    F("ID_CONTA_CORRENTE_ENTIDADE").Clear();
  } else {
    // MIN picks the account with the lowest key when the supplier has several for this payee, and
    // gives NULL when there is none, which clears any account left from another payee.
    F("ID_CONTA_CORRENTE_ENTIDADE").SetValue(
        busca("SELECT MIN(CCE.ID_CONTA_CORRENTE_ENTIDADE) FROM TALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE,\n"
              "       TALVO_MAT.FORNECEDOR F, TALVO_MAT.FORNECEDOR FAV\n"
              " WHERE F.CODIGO_FORNECEDOR = :f AND FAV.CODIGO_FORNECEDOR = :fav\n"
              "   AND CCE.ID_ENTIDADE = F.ID_ENTIDADE AND CCE.ID_ENTIDADE_FAVORECIDO = FAV.ID_ENTIDADE",
              {{"f", F("CODIGO_FORNECEDOR").Value()}, {"fav", F("CODIGO_FAVORECIDO").Value()}}));
  }
  // 16
  if (t.State() == TDataSetState::dsEdit) {
    const Variant antes = F("CODIGO_FAVORECIDO").OldValue(), agora = F("CODIGO_FAVORECIDO").Value();
    // Null is compared apart from the number, so going from empty to a code, or back, counts as a
    // change. From 12 to 12 is no change; from 12 to 15 or to empty is.
    const bool mudou = antes.IsClear() != agora.IsClear() || (!antes.IsClear() && valorDe(antes) != valorDe(agora));
    // The approval state is read from the table and not from the row, so an approval given after
    // the list was opened is still noticed.
    if (mudou &&
        busca("SELECT SITUACAO_APROVACAO FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t",
              {{"t", F("SEQUENCIAL_TITULO_PAGAR").Value()}})
                .AsString() == "A")
      recusa("Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário desfaça o processo de "
             "aprovação!",
             TMsgDlgType::mtError);
  }
}

void TF_Titulo_Pagar::Q_TituloPagarAfterPost(TDataSet& t) {
  if (F_Titulo_Pagar_Detalhe) {
    // Runs after the post because the costs are worked out from the title's accepted values.
    F_Titulo_Pagar_Detalhe->GeraCustoTituloPagar();
    // With data replication in use, a title that has a company may no longer move to another, so
    // the company field and its search button are locked in the editor.
    if (valorDe(core::BuscaConfiguracao("UTILIZA_REPLICACAO_DADOS")) == 1 && !t.FieldByName("CODIGO_EMPRESA").IsNull()) {
      F_Titulo_Pagar_Detalhe->DBEdit20->SetReadOnly(true);
      F_Titulo_Pagar_Detalhe->DBEdit20->SetColor(clBtnFace);
      F_Titulo_Pagar_Detalhe->b_Empresa->SetEnabled(false);
    }
  }
  origens();
}

// The row in the list may be older than the table, so approval state and due date are fetched
// again as editing starts, before the user changes anything.
void TF_Titulo_Pagar::Q_TituloPagarAfterEdit(TDataSet& t) {
  t.FieldByName("VALOR_LIQUIDO").DisplayFormat = "##,###,##0.00";
  origens();
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT SITUACAO_APROVACAO,\n"
                 "       DECODE(SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') "
                 "SITUACAO,\n"
                 "       DATA_VENCIMENTO FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t");
  q->ParamByName("t").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  q->Open();
  // No row means the title is not in the table yet, for instance when it exists only in the update
  // cache; its values are kept.
  if (q->IsEmpty()) return;
  t.FieldByName("SITUACAO_APROVACAO").SetValue(q->Fields(0).Value());
  t.FieldByName("SITUACAO").SetValue(q->Fields(1).Value());
  const Variant venc = q->Fields(2).Value();
  const Variant agora = t.FieldByName("DATA_VENCIMENTO").Value();
  // The due date is assigned only when it really differs, with null handled apart, so opening a
  // title for editing does not mark an unchanged date as modified.
  if (venc.IsClear() != agora.IsClear() || (!venc.IsClear() && venc.AsFloat() != agora.AsFloat()))
    t.FieldByName("DATA_VENCIMENTO").SetValue(venc);
}

// Adjusts the editor to the origin of the current row. Called after a post and at the start of an
// edit, the two moments when that origin may differ from what the editor last showed.
void TF_Titulo_Pagar::origens() {
  if (F_Titulo_Pagar_Detalhe) F_Titulo_Pagar_Detalhe->AplicaOrigens(Q_TituloPagar->FieldByName("ORIGEM").AsString());
}

void TF_Titulo_Pagar::Q_TituloPagarBeforeDelete(TDataSet& t) {
  if (v_origem != "O") {
    const std::string o = t.FieldByName("ORIGEM").AsString();
    if (o == "M" || o == "T" || o == "A" || o == "O")
      recusa("Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, Adiantamentos e Conversão "
             "por suas respectivas Telas!",
             TMsgDlgType::mtInformation);
  }
  if (valorDe(core::BuscaConfiguracao("APROVACAO_PAGAMENTO")) == 1) {
    // Counts the approval records of one kind for the title. The kinds are tried in the order
    // approved, seen, rejected, and the first one found gives the message, so a title both seen
    // and approved is reported as approved.
    auto conta = [&](const char* tipo) {
      return valorDe(busca("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR_APROVACAO WHERE SEQUENCIAL_TITULO_PAGAR = :t "
                          "AND TIPO = :tipo",
                          {{"t", t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value()}, {"tipo", Variant(tipo)}}));
    };
    if (conta("A") > 0) recusa("Atenção! Não é permitido excluir um título já aprovado!", TMsgDlgType::mtInformation);
    if (conta("V") > 0) recusa("Atenção! Não é permitido excluir um título já vistado!", TMsgDlgType::mtInformation);
    if (conta("R") > 0) recusa("Atenção! Não é permitido excluir um título reprovado!", TMsgDlgType::mtInformation);
  }
}

// ---- the buttons ----------------------------------------------------------------------------

void TF_Titulo_Pagar::B_NovoClick(TObject*) {
  F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
  // Installments can be generated from a new title; B_AlteraClick disables the button for an
  // existing one.
  F_Titulo_Pagar_Detalhe->b_parcela->SetEnabled(true);
  F_Titulo_Pagar_Detalhe->NovoRegistro(*MainTable);
}

void TF_Titulo_Pagar::B_AlteraClick(TObject*) {
  TQuery& t = *Q_TituloPagar;
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  // Read again for the company of the selected title, since FormCreate loaded the parameter for
  // the session's company and the list can show several.
  Q_BloqueiaAlteracaoTitulo->Close();
  Q_BloqueiaAlteracaoTitulo->ParamByName("CODIGO_EMPRESA").SetValue(F("CODIGO_EMPRESA").Value());
  Q_BloqueiaAlteracaoTitulo->Open();
  const bool semAprovacao = valorDe(F("EXISTE_APROVACAO").Value()) == 0 && valorDe(F("EXISTE_VISTO").Value()) == 0;
  const bool permite = !Q_BloqueiaAlteracaoTitulo->IsEmpty() &&
                       valorDe(Q_BloqueiaAlteracaoTitulo->FieldByName("ALTERA_TITULO_PAGAR").Value()) != 0;
  TF_Titulo_Pagar_Detalhe& editor = *F_Titulo_Pagar_Detalhe;
  // Editing is open while the title has neither approval nor visa; after that it depends on the
  // company's parameter. A missing parameter row counts as not permitted. Otherwise the editor is
  // shown with AtivaOuDesativa false and the row is not put into edit.
  if (semAprovacao || permite) {
    editor.AtivaOuDesativa = true;
    // Built before the editor opens, so the text holds the values as they were before the change.
    Log_Talvo = "Chave: " + F("SEQUENCIAL_TITULO_PAGAR").AsString() + "; Emissao: " + dataTexto(F("DATA_EMISSAO")) +
                "; Vencimento: " + dataTexto(F("DATA_VENCIMENTO")) +
                "; Valor: " + platform::FormatFloat("###,###,##0.00", valorDe(F("VALOR").Value())) +
                "; Baixa: " + dataTexto(F("DATA_BAIXA")) +
                "; Valor Pago: " + platform::FormatFloat("###,###,##0.00", valorDe(F("VALOR_PAGO").Value())) +
                "; Local de cobrança: " + F("CODIGO_EMPRESA_LOCAL").AsString();
    editor.b_parcela->SetEnabled(false);
    editor.AlteraRegistro(t);
  } else {
    editor.AtivaOuDesativa = false;
    editor.ShowModal();
  }
  editor.ReabreTotal();
}

void TF_Titulo_Pagar::B_ExcluiClick(TObject*) {
  TQuery& t = *Q_TituloPagar;
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
  // Composed while the row still exists; after the deletion these fields would belong to another
  // title.
  Log_Talvo = "Número: " + F("NUMERO_TITULO").AsString() + "; Emissao: " + dataTexto(F("DATA_EMISSAO")) +
              "; Vencimento: " + dataTexto(F("DATA_VENCIMENTO")) +
              "; Valor: " + platform::FormatFloat("###,###,##0.00", valorDe(F("VALOR").Value())) +
              "; Baixa: " + dataTexto(F("DATA_BAIXA")) +
              "; Valor Pago: " + platform::FormatFloat("###,###,##0.00", valorDe(F("VALOR_PAGO").Value()));
  F_Titulo_Pagar_Detalhe->ExcluiRegistro(t);
}

void TF_Titulo_Pagar::Registra_Log_Talvo(std::string& log, std::string_view action, std::string_view form) {
  const Variant ativa = core::BuscaConfiguracao("ativa_log_auditoria");
  if (ativa.IsClear() || valorDe(ativa) != 0) return;
  // The values are bound: a quote in the text is stored as typed.
  auto q = core::NovaQuery();
  // The COMMIT ends the transaction of the session that runs the block, so work pending in that
  // session is committed with the log row. Database errors are swallowed inside the block, and the
  // catch below covers those raised while sending it.
  q->SQL.SetText("BEGIN\n"
                 "  INSERT INTO TALVO.LOG_TALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
                 "  VALUES (USER, SYSDATE, :form, :action, :log);\n"
                 "  COMMIT;\n"
                 "EXCEPTION\n"
                 "  WHEN OTHERS THEN NULL;\n"
                 "END;");
  q->ParamByName("form").SetAsString(form);
  q->ParamByName("action").SetAsString(action);
  q->ParamByName("log").SetAsString(log);
  try {
    q->ExecSQL();
  } catch (const platform::Exception&) {
    // the audit never stops the caller
  }
  // Emptied even when the insert failed, so the text of one action is not written again with the
  // next.
  log.clear();
}

void TF_Titulo_Pagar::InserirTituloPagar(double) { MessageDlg("Teste", TMsgDlgType::mtWarning, mbOK); }

}  // namespace payables
