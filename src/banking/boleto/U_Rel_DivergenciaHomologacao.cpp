// U_Rel_DivergenciaHomologacao.cpp - the divergence report of the boleto
// homologation check.
#include "banking/boleto/U_Rel_DivergenciaHomologacao.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_Preview.h"
#include "platform/Exception.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"

#include <optional>
#include <string>

namespace banking {

using namespace platform::vcl;
using namespace platform::print;

TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao = nullptr;

// The data source takes the address of the query, so the query is declared first: it is built
// before the data source and destroyed after it.
struct TF_Rel_DivergenciaHomologacao::Impl {
  platform::db::TQuery divergencias;
  platform::db::TDataSource ds{&divergencias};
};

namespace {

// All joins are inner, so a divergence is listed only if its account, receivable, company,
// collection kind, agency and bank all exist. The bank is the receivable's, while the agency comes
// from the account. Company 1 is shown as "(01)" followed by its name. Rows with the same
// CAMPO_ALTERADO have no fixed order among themselves.
constexpr const char* kDivergencias =
    "SELECT /*PRG# 9070*/ D.ID_ESPECIE_COBRANCA || ' - ' || EC.DESCRICAO ESPECIE_COBRANCA_DESCRICAO,\n"
    "       '(' || LPAD(T.CODIGO_EMPRESA, 2, '0') || ')' || E.RAZAO_SOCIAL RAZAO_SOCIAL,\n"
    "       T.CODIGO_BANCO || ' - ' || B.NOME BANCO_DESCRICAO,\n"
    "       A.CODIGO_AGENCIA || ' - ' || A.NOME AGENCIA_DESCRICAO,\n"
    "       C.NUMERO_CONTA || '-' || C.DIGITO_CONTA || ' - ' || C.NOME CONTA_DESCRICAO,\n"
    "       D.CAMPO_ALTERADO, D.VALOR_ANTIGO, D.VALOR_NOVO\n"
    "  FROM TALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO D, TALVO_FIN.CONTA_CORRENTE C,\n"
    "       TALVO_FIN.TITULO_RECEBER T, TALVO_FIS.EMPRESA E, TALVO_FIN.ESPECIE_COBRANCA EC,\n"
    "       TALVO_FIN.AGENCIA A, TALVO_FIN.BANCO B\n"
    " WHERE C.SEQUENCIAL_CONTA_CORRENTE = D.SEQUENCIAL_CONTA_CORRENTE\n"
    "   AND T.SEQUENCIAL_TITULO_RECEBER = D.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "   AND EC.ID_ESPECIE_COBRANCA = D.ID_ESPECIE_COBRANCA\n"
    "   AND A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
    "   AND B.CODIGO_BANCO = T.CODIGO_BANCO\n"
    " ORDER BY D.CAMPO_ALTERADO";

}  // namespace

// The report, in design pixels on letter paper with 6.35 mm margins (768 wide):
//
//   header (150)  logo 0,0 (150 x 50); title right-aligned, Arial 11 bold, 0
//                 "Empresa:" / "Banco:" / "Agência:" / "Conta Corrente:" /
//                 "Espécie Cobrança:" in italics at 0, values at 110,
//                 rows 56, 70, 84, 98, 112
//                 "Campo Alterado" 0, "Valor Antigo" 276, "Valor Novo" 522, bold, 132
//   detail (16)   CAMPO_ALTERADO 0 (270), VALOR_ANTIGO 276 (240), VALOR_NOVO 522 (246), stretching
//   footer (22)   "BRIVANTA Software" 0; "Usuário:" 200 with the user 250;
//                 "Emissão:" 420 with the date and time 470; page of pages 640
TF_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao(TComponent* owner)
    : TForm(owner), d(std::make_unique<Impl>()) {
  SetName("F_Rel_DivergenciaHomologacao");
  SetCaption("Divergências Homologação Boleto");
  // The public pointer only refers to the query inside Impl, which owns it; nobody may delete it
  // through this pointer.
  Q_DivergenciaHomologacaoBoleto = &d->divergencias;
  Q_DivergenciaHomologacaoBoleto->Name = "Q_DivergenciaHomologacaoBoleto";
  Q_DivergenciaHomologacaoBoleto->DatabaseName = "Data_Base";
  Q_DivergenciaHomologacaoBoleto->SQL.SetText(kDivergencias);

  // The report and the components below are created with the form as owner, which frees them; that
  // is why there is no delete here.
  ppR_DivergenciaHomologacao = new TppReport(this);
  ppR_DivergenciaHomologacao->SetName("ppR_DivergenciaHomologacao");
  ppR_DivergenciaHomologacao->Title = "Divergências Homologação Boleto";
  TPageSetup pagina;
  // Sizes are in millimetres. 215.9 less two margins of 6.35 leaves 203.2 mm, or 8 inches, which
  // at 96 pixels per inch gives the 768 used in the layout.
  pagina.PaperWidth = 215.9;
  pagina.PaperHeight = 279.4;
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  ppR_DivergenciaHomologacao->Page = pagina;
  ppR_DivergenciaHomologacao->DeviceType = "Screen";
  auto* pipeline = new TppDBPipeline(this);
  pipeline->SetName("ppDB_DivergenciaHomologacao");
  // The data runs from the query through the data source and this pipeline to the report, so
  // opening the query is enough to feed the bound texts.
  pipeline->DataSource = &d->ds;
  ppR_DivergenciaHomologacao->DataPipeline = pipeline;
  ppR_DivergenciaHomologacao->BeforePrint = [this](TObject* s) { ppR_DivergenciaHomologacaoBeforePrint(s); };

  auto* cabecalho = new TppHeaderBand(this);
  auto* detalhe = new TppDetailBand(this);
  auto* rodape = new TppFooterBand(this);
  cabecalho->SetName("ppHeaderBand1");
  detalhe->SetName("ppDetailBand1");
  rodape->SetName("ppFooterBand1");
  cabecalho->Height = 150;
  detalhe->Height = 16;
  rodape->Height = 22;
  for (TReportBand* b : std::initializer_list<TReportBand*>{cabecalho, detalhe, rodape})
    b->SetReport(ppR_DivergenciaHomologacao);
  int n = 0;
  // Places a text in its band with a fixed height of 16. Only texts still without a name get one,
  // numbered in order of creation, so adding a text in the middle renumbers the later ones.
  auto poe = [&](TReportText* t, TReportBand* banda, int x, int y, int w) {
    if (t->Name().empty()) t->SetName("ppTexto" + std::to_string(++n));
    t->SetBand(banda);
    t->Left = x;
    t->Top = y;
    t->Width = w;
    t->Height = 16;
    return t;
  };
  auto rotulo = [&](TReportBand* banda, const char* caption, int x, int y, int w) {
    auto* l = new TppLabel(this);
    l->Caption = caption;
    // poe returns the base type; the cast back is valid because the object is the TppLabel created
    // just above.
    return static_cast<TppLabel*>(poe(l, banda, x, y, w));
  };
  auto campo = [&](TReportBand* banda, const char* field, int x, int y, int w) {
    auto* t = new TppDBText(this);
    t->DataField = field;
    return poe(t, banda, x, y, w);
  };
  ppLogoEmpresa = new TppImage(this);
  ppLogoEmpresa->SetName("ppLogoEmpresa");
  ppLogoEmpresa->SetBand(cabecalho);
  ppLogoEmpresa->Width = 150;
  ppLogoEmpresa->Height = 50;
  // Left 300 plus width 468 ends at 768, the right edge of the page. The caption stays empty until
  // Pr_ImprimeDivergenciaHomologacao fills it.
  ppLbl_TituRelatorio = rotulo(cabecalho, "", 300, 0, 468);
  // Replaces the automatic name that poe has just given.
  ppLbl_TituRelatorio->SetName("ppLbl_TituRelatorio");
  ppLbl_TituRelatorio->Alignment = TAlignment::taRightJustify;
  ppLbl_TituRelatorio->Font.Name = "Arial";
  ppLbl_TituRelatorio->Font.Size = 11;
  ppLbl_TituRelatorio->Font.Style = fsBold;
  const struct {
    const char *caption, *campo;
  } dados[] = {{"Empresa:", "RAZAO_SOCIAL"},
               {"Banco:", "BANCO_DESCRICAO"},
               {"Agência:", "AGENCIA_DESCRICAO"},
               {"Conta Corrente:", "CONTA_DESCRICAO"},
               {"Espécie Cobrança:", "ESPECIE_COBRANCA_DESCRICAO"}};
  int y = 56;
  // Each row advances 14 pixels while the texts are 16 high, so neighbouring boxes overlap by 2.
  // The fifth row starts at 112 and ends at 128, just above the column headings at 132.
  for (const auto& c : dados) {
    rotulo(cabecalho, c.caption, 0, y, 106)->Font.Style = fsItalic;
    campo(cabecalho, c.campo, 110, y, 600);
    y += 14;
  }
  const struct {
    const char *caption, *campo;
    int x, w;
  } colunas[] = {{"Campo Alterado", "CAMPO_ALTERADO", 0, 270},
                 {"Valor Antigo", "VALOR_ANTIGO", 276, 240},
                 {"Valor Novo", "VALOR_NOVO", 522, 246}};
  // Heading and value share position and width, so a column is moved by changing one entry. The
  // columns leave gaps of 6 pixels (270 to 276, 516 to 522) and the last one ends at 768.
  for (const auto& c : colunas) {
    rotulo(cabecalho, c.caption, c.x, 132, c.w)->Font.Style = fsBold;
    auto* m = new TppDBMemo(this);
    m->DataField = c.campo;
    // Lets a long old or new value grow downwards beyond the band's 16 pixels.
    m->Stretch = true;
    poe(m, detalhe, c.x, 0, c.w);
  }
  auto* linha = new TppLine(this);
  linha->SetBand(rodape);
  linha->Width = 768;
  linha->Height = 2;
  rotulo(rodape, "BRIVANTA Software", 0, 6, 190);
  rotulo(rodape, "Usuário:", 200, 6, 48);
  // Kept in a member because the user is looked up at each print, not when the form is built.
  ppabl_USUARIO = rotulo(rodape, "", 250, 6, 160);
  ppabl_USUARIO->SetName("ppabl_USUARIO");
  rotulo(rodape, "Emissão:", 420, 6, 48);
  auto* emissao = new TppSystemVariable(this);
  emissao->Data = vtPrintDateTime;
  poe(emissao, rodape, 470, 6, 160);
  auto* paginas = new TppSystemVariable(this);
  paginas->Data = vtPageSetDesc;
  paginas->Alignment = TAlignment::taRightJustify;
  poe(paginas, rodape, 640, 6, 128);
}

TF_Rel_DivergenciaHomologacao::~TF_Rel_DivergenciaHomologacao() = default;

void TF_Rel_DivergenciaHomologacao::Pr_ImprimeDivergenciaHomologacao() {
  // Guards run in reverse order of declaration: the preview is freed first and the query closed
  // after it, so the preview never outlives its data.
  platform::UndoGuard fecha([this] { Q_DivergenciaHomologacaoBoleto->Close(); });
  // Closing before opening forces a fresh read, even if the query was left open by someone else.
  Q_DivergenciaHomologacaoBoleto->Close();
  Q_DivergenciaHomologacaoBoleto->Open();
  ppabl_USUARIO->Caption = core::BuscaUsuarioBanco();
  ppLbl_TituRelatorio->Caption = "Divergências Homologação Boleto";
  ppR_DivergenciaHomologacao->DeviceType = "Screen";
  auto* preview = Create<core::TF_Preview>(this);
  platform::UndoGuard libera([preview] { preview->Free(); });
  // The guards release everything as soon as this returns, so the preview must be finished by
  // then.
  preview->Execute(ppR_DivergenciaHomologacao);
}

void TF_Rel_DivergenciaHomologacao::ppR_DivergenciaHomologacaoBeforePrint(TObject*) {
  // The Tag serves as the "already tried" mark, since the event comes again with later prints of
  // the same form.
  if (!ppLogoEmpresa->Enabled || ppLogoEmpresa->Tag() != 0) return;
  // Marked before the load, so a failed or missing logo is not looked up again for the life of
  // this form.
  ppLogoEmpresa->SetTag(1);
  try {
    // No logo gives an empty optional and the picture stays as it was.
    if (std::optional<std::string> l = core::BuscaLogotipoEmpresa()) ppLogoEmpresa->Picture = *l;
  } catch (const platform::Exception&) {
    // the report prints without the logo
  }
}

}  // namespace banking
