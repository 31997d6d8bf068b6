// DocumentosVinculadosV3.cpp - the generation-3 linked documents: the
// direct-order flag and the numbers of the memo's purchase orders, the
// boxes each category shows, the referenced documents the save writes, and
// the pickers of purchase orders, B.O., cattle orders and the expense
// contract with its installment. Memo lines, document texts and typed
// values reach the statements only as bound values; the lookups' texts
// hold numbers and fixed text only.
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/Valores.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation3/ConsultasCategoria.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include <cmath>
#include <functional>

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

// Builds the header boxes for the linked documents and runs the pickers that fill them. This
// method has to run first, because the category setup and the pickers work on the controls it
// creates. The category then decides which boxes show and sets flags, one of which switches on the
// due-date check. Orders, B.O. and cattle orders go from a search form through a second query into
// a memory table shown in a grid. Changes to the purchase-order table rewrite the memo, which the
// direct-order check reads, while the contract path keeps its result in the title number and
// sequence.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::criaDocumentosVinculados() {
  // The first member points to the form's own pointer, so one loop can create each box and store
  // it where the rest of the form expects it.
  struct Caixa {
    TGroupBox** caixa;
    const char* nome;
    const char* caption;
    int x;
  };
  // The first four boxes share position 700 and cover one another, so at most one of them should
  // be visible at a time. The financial rule box can stand beside them: 700 plus the width of 230
  // ends at 930, and it starts at 940.
  const Caixa caixas[] = {{&gbOrdemCompra, "gbOrdemCompra", "Ordem Compra", 700},
                          {&gbBoletimOcorrencia, "gbBoletimOcorrencia", "Boletim Ocorrência", 700},
                          {&gbOrdemCompraAnimais, "gbOrdemCompraAnimais", "Ordem Compra Animais", 700},
                          {&gbContratoDespesas, "gbContratoDespesas", "Contrato Despesas", 700},
                          {&GRB_RegraFinanceira, "GRB_RegraFinanceira", "Regra Financeira", 940}};
  // On the right of the header.
  auto* cabecalho = dynamic_cast<TWinControl*>(FindComponent("pCabecalho"));
  for (const Caixa& c : caixas) {
    auto* g = new TGroupBox(this);
    g->SetName(c.nome);
    g->SetParent(cabecalho);
    g->SetBounds(c.x, 0, 230, 130);
    g->SetCaption(c.caption);
    g->SetVisible(false);
    *c.caixa = g;
  }
  // Until a category is configured the purchase-order box is the one on view. The pickers come
  // after the loop because their controls take these boxes as parents.
  gbOrdemCompra->SetVisible(true);
  criaPickers();
}

// The first memo line that matches an existing order settles the flag; blank and unknown lines are
// passed over. With the lines "", "2023/9999" (not found) and "2023/15" (direct), the result is 1
// and later lines are not looked at. When nothing matches it stays 0.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::verificaOrdemCompraDireta() {
  ordemCompraDireta = 0;
  // The memo's order decides, not the order the database returns rows in.
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (linha.empty()) continue;
    // kept prepared: every row's material runs this check
    TQuery* q = m_consultas->Regra(
        "SELECT O.DIRETA FROM TALVO_MAT.ORDEM_COMPRA O "
        " WHERE TO_CHAR(O.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(O.NUMERO_ORDEM_COMPRA) = :ORDEM");
    // Regra hands back the shared query of this statement already closed, so a new value can be
    // bound on each pass. The text must have the form that TO_CHAR builds, such as "2023/15"
    // without padding zeros.
    q->ParamByName("ORDEM").SetAsString(linha);
    q->Open();
    if (q->IsEmpty()) continue;
    ordemCompraDireta = q->Fields(0).AsInteger() == 1 ? 1 : 0;
    return;
  }
}

// Splits by position, not by searching for the slash: "2023/15" gives year 2023 from the first
// four characters and number 15 from the sixth onwards. An order that is not found leaves Numero
// empty.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::BuscaNumeroOrdemCompra(const std::string& Ordem, std::string& Numero) {
  Numero.clear();
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT O.Numero_Ordem FROM talvo_mat.ordem_compra O WHERE O.ano_ordem_compra = :ANO "
      "AND O.Numero_Ordem_Compra = :NUMERO");
  q->ParamByName("ANO").SetAsFloat(core::TextoParaValor(Ordem.substr(0, 4), 0));
  // The length test is needed because substr(5) throws on a text shorter than five characters;
  // such a text searches for number 0 instead.
  q->ParamByName("NUMERO").SetAsFloat(core::TextoParaValor(Ordem.size() > 5 ? Ordem.substr(5) : "", 0));
  q->Open();
  if (!q->IsEmpty()) Numero = q->FieldByName("NUMERO_ORDEM").AsString();
}

// A category that is not found, or whose field is null, does not require an order.
bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CategoriaExigeOrdemCompra(double Categoria) {
  const Variant v = core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "OBRIGATORIO_ORDEM_COMPRA",
                                          "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(Categoria));
  return !v.IsClear() && v.AsInteger() == 1;
}

// Compares whole days, so an entry dated on the configured start day already follows the new rule
// whatever its time. Without the configuration entry the answer is false.
bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::NovaDevolucaoFinanceira() {
  const Variant inicio = core::BuscaConfiguracao("INICIO_NOVA_DEV_FINANCEIRA");
  return !inicio.IsClear() && platform::DateOf(edt_Data->Date()) >= platform::DateOf(inicio.AsDateTime());
}

// Flags and boxes are reset before the category is read, so nothing of the previous category
// remains when the new one is missing or its query is closed. In that case only the purchase-order
// box may show, and only for an NFe.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ConfiguraDocumentosCategoria() {
  const bool nfe = TipoDocumentoXML == "NFe";
  solicita_boletim_ocorrencia = contrato_despesa = ordem_compra_animais = 0;
  for (TGroupBox* g : {gbOrdemCompraAnimais, gbContratoDespesas, gbBoletimOcorrencia, GRB_RegraFinanceira})
    g->SetVisible(false);
  gbOrdemCompra->SetVisible(nfe);
  TQuery& c = *q_CategoriaEntrada;
  if (!c.Active() || c.IsEmpty()) return;
  // A category that asks for a B.O. takes precedence over the expense contract: with both fields
  // set to 1, only the B.O. branch runs. Each branch hides the purchase-order box because its own
  // box occupies the same place.
  if (c.FieldByName("SOLICITAR_BOLETIM_OCORRENCIA").AsInteger() == 1) {
    solicita_boletim_ocorrencia = 1;
    gbBoletimOcorrencia->SetVisible(true);
    gbOrdemCompra->SetVisible(false);
    GRB_RegraFinanceira->SetVisible(NovaDevolucaoFinanceira());
  } else if (c.FieldByName("CONTRATO_DESPESA").AsInteger() == 1) {
    contrato_despesa = 1;
    gbContratoDespesas->SetVisible(true);
    gbOrdemCompra->SetVisible(false);
  }
  // Tested last and outside the chain above, so the cattle order overrides whatever box was chosen
  // before. The B.O. flag is taken back along with its box.
  if (c.FieldByName("EXIGE_ORDEM_COMPRA_ANIMAIS").AsInteger() == 1) {
    for (TGroupBox* g : {gbOrdemCompra, gbContratoDespesas, gbBoletimOcorrencia, GRB_RegraFinanceira})
      g->SetVisible(false);
    gbOrdemCompraAnimais->SetVisible(true);
    solicita_boletim_ocorrencia = 0;
    ordem_compra_animais = 1;
  }
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::BOPedidoVendaCartao(double Nota) {
  return entry_invoice::BOPedidoCartao(Nota);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaDocumentosReferenciados(double Nota) {
  GravaDocumentosRelacionados(Nota, *Q_BuscaNfe);
}

}  // namespace xml_import::generation3

// ---- the pickers ---------------------------------------------------------------------------------

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

constexpr const char* kConfirmaExclusao = "Confirma exclusão do registro selecionado?";

/// A code spliced into a lookup's text: a whole number, never typed text.
std::string inteiro(double v) {
  // Converting a NaN, an infinity or a number beyond the range of long long is undefined
  // behaviour, so these become "0" before the cast. The limit of 1e15 lies well inside that range.
  if (!std::isfinite(v) || std::fabs(v) >= 1e15) return "0";
  // The cast drops decimals: 12.9 becomes "12". The result holds digits and at most a minus sign,
  // which is what lets callers join it to a statement.
  return std::to_string(static_cast<long long>(v));
}

// The search form is a global that may not exist yet. Indisponivel has to leave by exception here,
// since the next line dereferences the pointer.
core::TF_PesquisaGlobal5& pesquisa5(const char* oQue) {
  if (!core::F_PesquisaGlobal5) core::Indisponivel(oQue);
  return *core::F_PesquisaGlobal5;
}

// A closed or empty table answers false without showing the question, so callers may delete the
// current row as soon as this returns true.
bool confirmaExclusao(platform::db::TRxMemoryData& t) {
  if (!t.Active() || t.IsEmpty()) return false;
  return MessageDlg(kConfirmaExclusao, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
}

/// The contract's open installments: not settled and tied to no other entry invoice.
constexpr const char* kParcelasAbertas =
    "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.CONTRATO C, TALVO_FIN.TIPO_CONTRATO TC "
    " WHERE C.ID_CONTRATO = T.ID_CONTRATO AND TC.ID_TIPO_CONTRATO(+) = C.ID_TIPO_CONTRATO AND T.DATA_BAIXA IS NULL "
    "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA N "
    "                    WHERE N.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR "
    "                      AND N.SEQUENCIAL_NOTA_ENTRADA <> NVL(T.SEQUENCIAL_NOTA_ENTRADA, -1)) ";

}  // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::criaPickers() {
  // The grids keep the addresses of these data sources, which therefore have to outlive this
  // method. Wrapping them in a component owned by the form ties their lifetime to the form's.
  struct Dono : TComponent {
    platform::db::TDataSource ordens, bo, animais;
    Dono(TComponent* o, platform::db::TRxMemoryData* a, platform::db::TRxMemoryData* b,
         platform::db::TRxMemoryData* c)
        : TComponent(o), ordens(a), bo(b), animais(c) {}
  };
  auto* dono = new Dono(this, RxMemoryOrdemCompra, RxMemoryBO, RxMemoryOcAnimais);
  auto botao = [this](TWinControl* pai, const char* nome, const char* caption, const char* dica, int x, int y,
                      std::function<void(TObject*)> clique) {
    auto* b = new TSpeedButton(this);
    b->SetName(nome);
    b->SetParent(pai);
    b->SetBounds(x, y, 24, 22);
    b->SetCaption(caption);
    b->SetHint(dica);
    b->OnClick = std::move(clique);
    return b;
  };
  // Builds a grid on one of the data sources above, taking pairs of field name and caption for its
  // columns. The grid name prefixes the view and column names, which keeps them distinct when two
  // grids show similar fields.
  auto grade = [this](TWinControl* pai, const char* nome, platform::db::TDataSource& ds,
                      std::initializer_list<std::pair<const char*, const char*>> colunas) {
    auto* g = new TcxGrid(this);
    g->SetName(nome);
    g->SetParent(pai);
    // Leaves room for the buttons, which end at 4 + 24 = 28, and stays inside the box of 230 by
    // 130: the grid ends at 224 and 124.
    g->SetBounds(32, 16, 192, 108);
    auto* v = new TcxGridDBTableView(this);
    v->SetName(std::string(nome) + "DBTableView1");
    v->DataController.DataSource = &ds;
    // Rows enter and leave through the buttons only, so the values shown remain those read from
    // the database.
    v->OptionsData.Editing = false;
    for (const auto& [campo, caption] : colunas) v->CreateColumn(std::string(nome) + campo, caption, campo);
    g->AddLevel(v);
    return g;
  };
  b_add_ordem = botao(gbOrdemCompra, "b_add_ordem", "+", "Adiciona ordem de compra", 4, 16,
                      [this](TObject* s) { b_add_ordemClick(s); });
  b_exclui_ordem = botao(gbOrdemCompra, "b_exclui_ordem", "-", "Exclui a ordem de compra", 4, 40,
                         [this](TObject* s) { b_exclui_ordemClick(s); });
  grade(gbOrdemCompra, "grdOrdemCompra", dono->ordens,
        {{"ANO_ORDEM_COMPRA", "Ano"}, {"NUMERO_ORDEM_COMPRA", "Número"}, {"PRAZO_PAGAMENTO", "Prazo"}});
  btnAdicionaBO = botao(gbBoletimOcorrencia, "btnAdicionaBO", "+", "Adiciona B.O.", 4, 16,
                        [this](TObject* s) { btnAdicionaBOClick(s); });
  btnExcluiBO = botao(gbBoletimOcorrencia, "btnExcluiBO", "-", "Exclui o B.O.", 4, 40,
                      [this](TObject* s) { btnExcluiBOClick(s); });
  grade(gbBoletimOcorrencia, "grdBO", dono->bo,
        {{"ID_BOLETIM_OCORRENCIA_DEV", "Número"}, {"NF", "NF"}, {"TIPO_DEVOLUCAO", "Tipo"}});
  btnAdicionaOcAnimais = botao(gbOrdemCompraAnimais, "btnAdicionaOcAnimais", "+", "Adiciona ordem de compra de animais",
                               4, 16, [this](TObject* s) { btnAdicionaOcAnimaisClick(s); });
  btnExcluiOcAnimais = botao(gbOrdemCompraAnimais, "btnExcluiOcAnimais", "-", "Exclui a ordem de compra de animais",
                             4, 40, [this](TObject* s) { btnExcluiOcAnimaisClick(s); });
  grd_OrdCompAnimais = grade(gbOrdemCompraAnimais, "grd_OrdCompAnimais", dono->animais,
                             {{"ID_ORDEM_COMPRA_GADO", "Número"}, {"PECUARISTA", "Pecuarista"},
                              {"VALOR_TOTAL", "Valor"}});
  auto edita = [this](const char* nome, const char* caption, int x, int y, int w) {
    auto* e = new TEdit(this);
    e->SetName(nome);
    e->SetParent(gbContratoDespesas);
    e->SetBounds(x, y, w, 21);
    e->SetDataCaption(caption);
    return e;
  };
  auto rotulo = [this](const char* nome, int x, int y, int w) {
    auto* l = new TLabel(this);
    l->SetName(nome);
    l->SetParent(gbContratoDespesas);
    l->SetBounds(x, y, w, 16);
    l->SetCaption("");
    return l;
  };
  edtContrato = edita("edtContrato", "Contrato", 60, 16, 60);
  btnContrato = botao(gbContratoDespesas, "btnContrato", "...", "Os contratos de despesa do fornecedor", 122, 16,
                      [this](TObject* s) { btnContratoClick(s); });
  txtContrato = rotulo("txtContrato", 150, 20, 76);
  edtParcela = edita("edtParcela", "Parcela", 60, 44, 60);
  btnParcela = botao(gbContratoDespesas, "btnParcela", "...", "As parcelas em aberto do contrato", 122, 44,
                     [this](TObject* s) { btnParcelaClick(s); });
  txtValor = rotulo("txtValor", 150, 48, 76);
  edtDataVencimento = new TcxDateEdit(this);
  edtDataVencimento->SetName("edtDataVencimento");
  edtDataVencimento->SetParent(gbContratoDespesas);
  edtDataVencimento->SetBounds(60, 72, 90, 21);
  edtDataVencimento->SetDataCaption("Vencimento");
  edtContrato->OnExit = [this](TObject* s) { edtContratoExit(s); };
  edtParcela->OnExit = [this](TObject* s) { edtParcelaExit(s); };
  edtDataVencimento->OnExit = [this](TObject* s) { edtDataVencimentoExit(s); };
  edtContrato->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { edtContratoKeyDown(s, k, sh); };
  edtParcela->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { edtParcelaKeyDown(s, k, sh); };
  // Both events rebuild the memo, so code that changes the order table need not update it. Text
  // entered in the memo by other means is lost at the next post or delete.
  RxMemoryOrdemCompra->AfterPost = [this](platform::db::TDataSet&) { AtualizaMemoOrdemCompra(); };
  RxMemoryOrdemCompra->AfterDelete = [this](platform::db::TDataSet&) { AtualizaMemoOrdemCompra(); };
}

// Rebuilds the memo from the whole table, one line per row in table order. Clearing comes before
// the test for a closed table, so a closed table gives an empty memo. Year 2023 with number "15"
// becomes "2023/15", the form that the order queries compare with.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AtualizaMemoOrdemCompra() {
  platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  linhas.Clear();
  platform::db::TRxMemoryData& t = *RxMemoryOrdemCompra;
  if (!t.Active()) return;
  for (int r = 1; r <= t.RecordCount(); ++r) {
    const Variant ano = t.RowValue(r, "ANO_ORDEM_COMPRA"), numero = t.RowValue(r, "NUMERO_ORDEM_COMPRA");
    const std::string n = numero.IsClear() ? std::string() : numero.AsString();
    // A row without its year holds the order's whole "year/number" text.
    linhas.Add(ano.IsClear() ? n : inteiro(ano.AsFloat()) + "/" + n);
  }
}

// The search yields the order as "year/number" text, and a cancelled search changes nothing. The
// chosen order is then read again to get its separate fields.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::b_add_ordemClick(TObject*) {
  const Variant v = pesquisaOrdemCompra();
  if (v.IsClear() || v.AsString().empty()) return;
  auto q = core::NovaQuery();
  // The outer joins keep an order that has no quotation. Its payment term is the description from
  // the supplier's quotation or, when that is null, the text built by the package function, cut to
  // 40 characters. Only the first row returned is used.
  q->SQL.SetText(
      "SELECT O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA, O.CODIGO_EMPENHO, "
      "       SUBSTR(NVL(CP.DESCRICAO, TALVO_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO(O.NUMERO_ORDEM_COMPRA, "
      "O.ANO_ORDEM_COMPRA)), 1, 40) PRAZO_PAGAMENTO "
      "  FROM TALVO_MAT.ORDEM_COMPRA O, TALVO_MAT.COTACAO_COMPRA CC, TALVO_MAT.COTACAO_COMPRA_FORNECEDOR CF, "
      "       TALVO_MAT.CONDICAO_PAGAMENTO_COMPRA CP "
      " WHERE CC.ANO_PROCESSO_COMPRA(+) = O.ANO_PROCESSO_COMPRA AND CC.NUMERO_PROCESSO_COMPRA(+) = "
      "O.NUMERO_PROCESSO_COMPRA "
      "   AND CF.ID_COTACAO_COMPRA(+) = CC.ID_COTACAO_COMPRA AND CF.CODIGO_FORNECEDOR(+) = O.CODIGO_FORNECEDOR "
      "   AND CP.CODIGO_CONDICAO_PAGAMENTO(+) = CF.CODIGO_CONDICAO_PAGAMENTO "
      "   AND TO_CHAR(O.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(O.NUMERO_ORDEM_COMPRA) = :ORDEM");
  q->ParamByName("ORDEM").SetAsString(v.AsString());
  q->Open();
  if (q->IsEmpty()) return;
  platform::db::TRxMemoryData& t = *RxMemoryOrdemCompra;
  if (!t.Active()) t.Open();
  t.Append();
  t.FieldByName("ANO_ORDEM_COMPRA").SetValue(q->FieldByName("ANO_ORDEM_COMPRA").Value());
  t.FieldByName("NUMERO_ORDEM_COMPRA").SetAsString(q->FieldByName("NUMERO_ORDEM_COMPRA").AsString());
  t.FieldByName("CODIGO_EMPENHO").SetValue(q->FieldByName("CODIGO_EMPENHO").Value());
  t.FieldByName("PRAZO_PAGAMENTO").SetAsString(q->FieldByName("PRAZO_PAGAMENTO").AsString());
  // Post fires the AfterPost event, so the memo already lists the new order when the items'
  // materials are updated on the next line.
  t.Post();
  atualizaMateriaisItens();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::b_exclui_ordemClick(TObject*) {
  if (confirmaExclusao(*RxMemoryOrdemCompra)) RxMemoryOrdemCompra->Delete();
}

// B.O. records belong to clients, so the invoice's issuer is first looked up as a client through
// its entity. The code found there limits the search to that client and to clients whose
// head-office CGC is the issuer's.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnAdicionaBOClick(TObject*) {
  auto cliente = core::NovaQuery();
  cliente->SQL.SetText("SELECT CODIGO_CLIENTE, CGC FROM TALVO_FIN.CLIENTE WHERE ID_ENTIDADE = :ID_ENTIDADE");
  cliente->ParamByName("ID_ENTIDADE").SetAsFloat(IdEntidade);
  cliente->Open();
  if (cliente->IsEmpty()) {
    // The stored client is cleared before aborting, so a failed search does not leave the previous
    // issuer's code and CNPJ behind.
    ClienteBOCodigo = 0;
    ClienteBOCnpj.clear();
    MessageDlg("Cliente não encontrado! ", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  ClienteBOCodigo = cliente->FieldByName("CODIGO_CLIENTE").AsFloat();
  ClienteBOCnpj = cliente->FieldByName("CGC").AsString();
  // The issuer's CNPJ is compared through its own row: only numbers enter the lookup's text.
  const std::string codigo = inteiro(ClienteBOCodigo);
  // Offers only B.O. of the current company that have no entry invoice yet, null and 0 both
  // counting as none, and whose operation is not 'R'. NVL gives a null operation a value to
  // compare, because a plain comparison with null would drop the row.
  const Variant v = pesquisa5("A pesquisa de B.O.").Open(
      "SELECT /*PRG #1754*/ O.ID_BOLETIM_OCORRENCIA_DEV \"Número\", O.DATA \"Data\", O.NUMERO_PEDIDO \"Pedido\", "
      "DECODE(O.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') \"Efetuar Devolução Física\", C.CODIGO_CLIENTE \"Código\", "
      "C.RAZAO_SOCIAL \"Cliente\" FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV O, TALVO_FIN.CLIENTE C "
      " WHERE C.CODIGO_CLIENTE = O.CODIGO_CLIENTE AND NVL(O.NOTA_ENTRADA, 0) = 0 AND NVL(O.OPERACAO, ' ') <> 'R' "
      "   AND O.CODIGO_EMPRESA = " + inteiro(CodigoEmpresa) +
          "   AND (O.CODIGO_CLIENTE = " + codigo +
          "        OR C.CGC_MATRIZ = (SELECT CGC FROM TALVO_FIN.CLIENTE WHERE CODIGO_CLIENTE = " + codigo + "))",
      1, 2, 1, core::pgStyle::pgWordSearch, "");
  if (v.IsClear() || v.AsString().empty()) return;
  // The inner join with the items makes this query double as a check: a B.O. without items returns
  // no row and is refused below. With several items the header fields repeat on each row, so
  // reading the first is enough.
  auto itens = core::NovaQuery();
  itens->SQL.SetText(
      "SELECT B.ID_BOLETIM_OCORRENCIA_DEV, B.DATA, B.SEQUENCIAL_PEDIDO, "
      "       DECODE(B.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') DESC_RECEPCAO_FISICA, NS.NOTA_SAIDA NF, B.OPERACAO "
      "  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I, TALVO_MAT.NOTA_SAIDA NS "
      " WHERE I.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV "
      "   AND NS.SEQUENCIAL_PEDIDO(+) = B.SEQUENCIAL_PEDIDO AND NVL(B.OPERACAO, ' ') <> 'R' "
      "   AND B.ID_BOLETIM_OCORRENCIA_DEV = :ID ORDER BY I.ID_BOLETIM_OCORRENCIA_DEV_ITEM");
  itens->ParamByName("ID").SetAsFloat(v.AsFloat());
  itens->Open();
  if (itens->IsEmpty()) {
    MessageDlg("Não foram encontrados itens para este B.O. selecionado ! Favor verificar este B.O. ",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  platform::db::TRxMemoryData& t = *RxMemoryBO;
  if (!t.Active()) t.Open();
  t.Append();
  for (const char* c : {"ID_BOLETIM_OCORRENCIA_DEV", "DATA", "SEQUENCIAL_PEDIDO", "DESC_RECEPCAO_FISICA", "NF"})
    t.FieldByName(c).SetValue(itens->FieldByName(c).Value());
  const std::string operacao = itens->FieldByName("OPERACAO").AsString();
  t.FieldByName("TIPO_DEVOLUCAO").SetAsString(operacao == "I" ? "Integral" : operacao == "P" ? "Parcial" : "");
  t.Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnExcluiBOClick(TObject*) {
  if (confirmaExclusao(*RxMemoryBO)) RxMemoryBO->Delete();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnAdicionaOcAnimaisClick(TObject*) {
  if (grd_OrdCompAnimais->CanFocus()) grd_OrdCompAnimais->SetFocus();
  // Lists cattle orders with a positive total, newest first. The outer joins keep orders whose
  // property or rancher is not filled in.
  constexpr const char* kOrdens =
      "SELECT O.ID_ORDEM_COMPRA_GADO \"Número\", TO_CHAR(O.VALOR_TOTAL, 'FM999G999G999D90') \"Valor\", "
      "PE.ID_PECUARISTA \"Código\", E.NOME \"Pecuarista\", P.DESCRICAO \"Propriedade\" "
      "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O, TALVO_PEC.PROPRIEDADE_RURAL P, TALVO_PEC.PECUARISTA PE, "
      "       TALVO_VEN.ENTIDADE E "
      " WHERE P.ID_PROPRIEDADE_RURAL(+) = O.ID_PROPRIEDADE_RURAL AND PE.ID_PECUARISTA(+) = P.ID_PECUARISTA "
      "   AND E.ID_ENTIDADE(+) = PE.ID_ENTIDADE AND NVL(O.VALOR_TOTAL, 0) > 0 ORDER BY O.DATA_EMISSAO DESC";
  const Variant v = pesquisa5("A pesquisa de ordens de compra de animais")
                        .Open(kOrdens, 1, 4, 1, core::pgStyle::pgWordSearch, "");
  if (v.IsClear() || v.AsString().empty()) return;
  // The order is read again by its number because the search formats the total as text, while the
  // table receives the column's own value. The names are cut to 100 and 40 characters on the way.
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT O.ID_ORDEM_COMPRA_GADO, SUBSTR(E.NOME, 1, 100) PECUARISTA, SUBSTR(P.DESCRICAO, 1, 40) PROPRIEDADE, "
      "       O.VALOR_TOTAL "
      "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O, TALVO_PEC.PROPRIEDADE_RURAL P, TALVO_PEC.PECUARISTA PE, "
      "       TALVO_VEN.ENTIDADE E "
      " WHERE P.ID_PROPRIEDADE_RURAL(+) = O.ID_PROPRIEDADE_RURAL AND PE.ID_PECUARISTA(+) = P.ID_PECUARISTA "
      "   AND E.ID_ENTIDADE(+) = PE.ID_ENTIDADE AND O.ID_ORDEM_COMPRA_GADO = :ID");
  q->ParamByName("ID").SetAsFloat(v.AsFloat());
  q->Open();
  if (q->IsEmpty()) return;
  platform::db::TRxMemoryData& t = *RxMemoryOcAnimais;
  if (!t.Active()) t.Open();
  t.Append();
  for (const char* c : {"ID_ORDEM_COMPRA_GADO", "PECUARISTA", "PROPRIEDADE", "VALOR_TOTAL"})
    t.FieldByName(c).SetValue(q->FieldByName(c).Value());
  t.Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnExcluiOcAnimaisClick(TObject*) {
  if (confirmaExclusao(*RxMemoryOcAnimais)) RxMemoryOcAnimais->Delete();
}

// Empties what is displayed together with the stored title number and sequence, so the form does
// not keep an installment whose contract is gone. With the due date blank, its exit check also
// does nothing.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::limpaContrato() {
  NumeroTitulo.clear();
  SeqTituloPagar = 0;
  for (TEdit* e : {edtContrato, edtParcela}) e->SetText("");
  for (TLabel* l : {txtContrato, txtValor}) l->SetCaption("");
  edtDataVencimento->SetText("");
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnContratoClick(TObject*) {
  if (edtContrato->CanFocus()) edtContrato->SetFocus();
  // Contracts are listed per supplier, so without one the old contract data is cleared and the
  // click ends here. Writing the test as a negation also catches a NaN.
  if (!(codFornec > 0)) {
    limpaContrato();
    MessageDlg("É necessário informar o fornecedor!", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  // The shared fragment starts at FROM and ends inside WHERE, so each caller puts its columns in
  // front and further AND conditions behind. Grouping gives one row per contract: open
  // installments of 100 and 50 show as 150 pending.
  const Variant v = pesquisa5("A pesquisa de contratos").Open(
      "SELECT C.ID_CONTRATO \"Contrato\", C.DESCRICAO \"Descrição\", C.ID_TIPO_CONTRATO \"Tipo\", "
      "TC.DESCRICAO \"Descrição Tipo\", TO_CHAR(SUM(T.VALOR), 'FM999G999G990D90') \"Valor Pendente\" " +
          std::string(kParcelasAbertas) +
          "   AND C.CODIGO_FORNECEDOR = " + inteiro(codFornec) +
          " GROUP BY C.ID_CONTRATO, C.DESCRICAO, C.ID_TIPO_CONTRATO, TC.DESCRICAO HAVING SUM(T.VALOR) > 0 "
          " ORDER BY C.ID_CONTRATO",
      1, 2, 1, core::pgStyle::pgWordSearch, "");
  if (v.IsClear() || v.AsString().empty()) return;
  edtContrato->SetText(v.AsString());
  // Called directly so that a picked contract goes through the same steps as a typed one,
  // including its description and the move to the installment field.
  edtContratoExit(edtContrato);
}

// A blank, zero or negative contract clears the whole block. Otherwise the description is looked
// up among contracts with open installments, and the caption goes blank when there is none.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edtContratoExit(TObject*) {
  const double contrato = core::TextoParaValor(platform::Trim(edtContrato->Text()), 0);
  if (!(contrato > 0)) {
    limpaContrato();
    return;
  }
  if (!(codFornec > 0)) {
    limpaContrato();
    MessageDlg("É necessário informar o fornecedor!", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT C.DESCRICAO " + std::string(kParcelasAbertas) +
                 "   AND C.ID_CONTRATO = :CONTRATO GROUP BY C.DESCRICAO HAVING SUM(T.VALOR) > 0");
  q->ParamByName("CONTRATO").SetAsFloat(contrato);
  q->Open();
  txtContrato->SetCaption(q->IsEmpty() ? "" : q->FieldByName("DESCRICAO").AsString());
  if (edtParcela->CanFocus()) edtParcela->SetFocus();
}

// F3 stands for the search button and respects its disabled state.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edtContratoKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F3 && btnContrato->Enabled()) btnContrato->Click();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnParcelaClick(TObject*) {
  if (edtParcela->CanFocus()) edtParcela->SetFocus();
  const double contrato = core::TextoParaValor(edtContrato->Text(), 0);
  // An installment can only be searched within a contract. The sequence is reset before the
  // warning, so no earlier choice survives the abort.
  if (!(contrato > 0)) {
    SeqTituloPagar = 0;
    MessageDlg("É necessário informar o contrato antes de pesquisar a parcela!", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  const Variant v = pesquisa5("A pesquisa de parcelas do contrato").Open(
      "SELECT T.SEQUENCIAL_TITULO_PAGAR \"Sequencial\", T.NUMERO_TITULO \"Número Título\", "
      "T.DATA_VENCIMENTO \"Data Vencimento\", TO_CHAR(T.VALOR, 'FM999G999G990D90') \"Valor\" " +
          std::string(kParcelasAbertas) + "   AND C.ID_CONTRATO = " + inteiro(contrato) +
          " ORDER BY T.DATA_VENCIMENTO DESC",
      1, 2, 1, core::pgStyle::pgWordSearch, "");
  if (v.IsClear() || v.AsString().empty()) return;
  // The search returns the title's sequence, which identifies the installment. Its number is
  // fetched separately because the edit shows the number and the exit handler searches by it.
  SeqTituloPagar = v.AsFloat();
  const Variant numero = core::BuscaValorCampo("TALVO_FIN.TITULO_PAGAR", "NUMERO_TITULO", "SEQUENCIAL_TITULO_PAGAR",
                                               "", Variant(SeqTituloPagar));
  NumeroTitulo = numero.IsClear() ? std::string() : numero.AsString();
  edtParcela->SetText(NumeroTitulo);
  edtParcelaExit(edtParcela);
}

// A blank installment clears the number and the value shown but keeps the contract. A filled one
// needs a positive contract, because the title number is searched only inside that contract.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edtParcelaExit(TObject*) {
  const std::string parcela = platform::Trim(edtParcela->Text());
  if (parcela.empty()) {
    NumeroTitulo.clear();
    txtValor->SetCaption("");
    return;
  }
  const double contrato = core::TextoParaValor(edtContrato->Text(), 0);
  if (!(contrato > 0)) {
    NumeroTitulo.clear();
    txtValor->SetCaption("");
    MessageDlg("É necessário informar o contrato!", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  auto q = core::NovaQuery();
  // If the same number appears on several open installments, the ascending order picks the
  // earliest due date: of 10 March and 10 April, the March one fills the fields.
  q->SQL.SetText("SELECT T.DATA_VENCIMENTO, T.NUMERO_TITULO, T.VALOR " + std::string(kParcelasAbertas) +
                 "   AND C.ID_CONTRATO = :CONTRATO AND T.NUMERO_TITULO = :NUMERO "
                 " ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO DESC");
  q->ParamByName("CONTRATO").SetAsFloat(contrato);
  q->ParamByName("NUMERO").SetAsString(parcela);
  q->Open();
  if (q->IsEmpty()) return;
  edtDataVencimento->SetDate(q->FieldByName("DATA_VENCIMENTO").AsDateTime());
  NumeroTitulo = q->FieldByName("NUMERO_TITULO").AsString();
  txtValor->SetCaption(platform::FormatFloat(",0.00", q->FieldByName("VALOR").AsFloat()));
  // The main entry form keeps its own copy of the title number, which is updated only while that
  // form exists.
  if (entry_invoice::F_Nota_Entrada_Novo) entry_invoice::F_Nota_Entrada_Novo->v_numero_titulo = NumeroTitulo;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edtParcelaKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F3 && btnParcela->Enabled()) btnParcela->Click();
}

// Applies only to expense-contract categories, and only once both dates are filled. Whole days are
// compared: an entry on 10 May with a due date of 10 May passes, while a due date of 9 May gives
// the warning and aborts.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edtDataVencimentoExit(TObject*) {
  if (contrato_despesa != 1 || edtDataVencimento->Text().empty() || edt_Data->Text().empty()) return;
  if (platform::DateOf(edtDataVencimento->Date()) >= platform::DateOf(edt_Data->Date())) return;
  MessageDlg("Atenção! A data de entrada da nota não pode ser maior que a data de vencimento da parcela do título "
             "do contrato!",
             TMsgDlgType::mtWarning, mbOK);
  platform::Abort();
}

}  // namespace xml_import::generation3
