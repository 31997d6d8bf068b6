// U_EdocImpressaoBoleto_Duplicata.cpp - the duplicate report of the boleto
// form: Q_Duplicata over the invoices of IN-list key 8 (a receivable linked
// to the invoice itself, or through its sales order with the invoice's
// total), and ppRpDuplicata, two identical copies of the trade bill on one
// A4 page, "1ª Via" and "2ª Via". Positions are the form's, in millimetres.
#include "banking/boleto/U_EdocImpressaoBoleto.h"

#include "core/RotinasBanco.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"

#include <cmath>

namespace banking {

using namespace platform::print;
using platform::vcl::TColor;

namespace {

/// The columns of one of the two selections; {VALOR} and {LIGACAO} are theirs.
constexpr const char* kSelecao =
    "SELECT E.RAZAO_SOCIAL EMPRESA, E.ENDERECO || ' ' || E.NUMERO ENDERECO_EMPRESA, E.BAIRRO BAIRRO_EMPRESA,\n"
    "       E.CIDADE || '-' || E.UF || '             Fone ' || E.FONE CIDADE_FONE_EMPRESA,\n"
    "       'Insc. CNPJ: ' || E.CGC || '             Insc. Est.: ' || E.INSCRICAO_ESTADUAL CNPJ_INSC_EMPRESA,\n"
    "       NS.NOTA_SAIDA NUMERO_FATURA, NS.VALOR_TOTAL VALOR_FATURA, TR.NUMERO_TITULO NUMERO_DUPLICATA,\n"
    "       {VALOR} VALOR_DUPLICATA, TR.DATA_EMISSAO, TR.DATA_VENCIMENTO, TR.DESCONTO, TR.DATA_DESCONTO,\n"
    "       C.RAZAO_SOCIAL SACADO, C.ENDERECO || ' ' || C.NUMERO ENDERECO, C.CIDADE, C.UF, C.CEP,\n"
    "       TALVO.FORMATA_CNPJ(C.CGC) CNPJ, C.INSCRICAO_ESTADUAL,\n"
    "       '**' || TALVO.EXTENSO({VALOR}) || '**' VALOR_EXTENSO, NS.SEQUENCIAL_NOTA_SAIDA, E.LOGOTIPO,\n"
    "       'Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei à ' ||\n"
    "       E.RAZAO_SOCIAL || '., ou à sua ordem na praça e vencimento acima indicados.' MENSAGEM,\n"
    "       TR.SEQUENCIAL_TITULO_RECEBER\n"
    "  FROM TALVO_FIN.TITULO_RECEBER TR, TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT,\n"
    "       TALVO_FIN.ESPECIE_COBRANCA EC, TALVO_MAT.NOTA_SAIDA NS, TALVO_FIN.CLIENTE C, TALVO_FIS.EMPRESA E\n"
    " WHERE RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND {LIGACAO}\n"
    "   AND EC.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA\n"
    "   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "   AND E.CODIGO_EMPRESA = TR.CODIGO_EMPRESA\n"
    "   AND TR.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TALVO.EMPRESAS_PERMITIDAS EP)\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT CI.NUMERO FROM TALVO.CLAUSULA_IN CI WHERE CI.CHAVE = 8)";

// Builds the query as two copies of kSelecao, one per way a receivable can belong to an invoice,
// and joins them. Both placeholders must be filled in each copy, or the text is not valid SQL.
std::string duplicatas() {
  // Here the receivable is linked to the invoice itself, so the bill shows the receivable's own
  // value: an invoice of 900 in three parts of 300 gives three bills of 300.
  const std::string nota = core::SubstituiTexto(core::SubstituiTexto(kSelecao, "{VALOR}", "TR.VALOR"), "{LIGACAO}",
                                 "RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA");
  // Here the link goes through the sales order and the bill shows the invoice's total. The IS NULL
  // test keeps a relation that names an invoice out of this half, so it is not billed a second
  // time through its order.
  const std::string pedido = core::SubstituiTexto(core::SubstituiTexto(kSelecao, "{VALOR}", "NS.VALOR_TOTAL"), "{LIGACAO}",
                                   "RT.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND RT.SEQUENCIAL_NOTA_SAIDA IS NULL");
  // UNION drops rows that are equal in every column. The receivable's key is among the columns, so
  // two receivables with the same values and dates still give two bills. The sort stands outside
  // the subselect, so it runs over both halves together and must use the column aliases.
  return "SELECT /*PRG# 9070*/ t.*\n  FROM (" + nota + "\n UNION\n" + pedido +
         ") t\n ORDER BY sacado, numero_fatura, data_vencimento";
}

/// Millimetres as design pixels (96 per inch).
int mm(double v) { return int(std::lround(v * 96.0 / 25.4)); }

// The three bytes are equal, so the colour is the same grey whether it is read as RGB or BGR.
constexpr TColor kCinza = 0xD3D3D3;

}  // namespace

// Sets the query text and builds the report in code, without opening the query. Q_Duplicata and
// DS_Duplicata must exist before the call. The report, the pipeline and the elements take the form
// as their owner, which frees them.
void TF_eDocImpressaoBoleto::CriaDuplicata() {
  Q_Duplicata->Name = "Q_Duplicata";
  Q_Duplicata->SQL.SetText(duplicatas());
  // the report's masks, on the fields it prints
  Q_Duplicata->AfterOpen = [](platform::db::TDataSet& q) {
    // Masks are set again at each open. The comma asks for thousands separators and the part after
    // the semicolon serves negative values, so 1234.5 shows two decimals and a separator after the
    // 1. A column renamed in kSelecao must be renamed here too.
    for (const char* valor : {"VALOR_FATURA", "VALOR_DUPLICATA"}) q.FieldByName(valor).DisplayFormat = "#,0.00;-#,0.00";
    for (const char* data : {"DATA_EMISSAO", "DATA_VENCIMENTO", "DATA_DESCONTO"})
      q.FieldByName(data).DisplayFormat = "dd/mm/yyyy";
  };

  ppRpDuplicata = new TppReport(this);
  ppRpDuplicata->SetName("ppRpDuplicata");
  ppRpDuplicata->Title = "Duplicata";
  TPageSetup pagina;
  pagina.PaperWidth = 210;
  pagina.PaperHeight = 297;
  // Margins of 6.35 mm on both sides leave 210 - 12.7 = 197.3 mm, exactly the width of the outer
  // box drawn for each copy. Change one and the other must follow.
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  ppRpDuplicata->Page = pagina;
  ppRpDuplicata->DeviceType = "Screen";
  ppBDEPpDuplicata = new TppDBPipeline(this);
  ppBDEPpDuplicata->SetName("ppBDEPpDuplicata");
  // Rows reach the elements through this chain: data source, pipeline, report. The DataField names
  // given below are looked up among the query's columns.
  ppBDEPpDuplicata->DataSource = DS_Duplicata;
  ppRpDuplicata->DataPipeline = ppBDEPpDuplicata;
  auto* detalhe = new TppDetailBand(this);
  detalhe->SetName("ppDetailBand1");
  // The band holds both copies of one row. The page has 297 - 12.7 = 284.3 mm of usable height, so
  // a second band does not fit and each receivable takes a page of its own.
  detalhe->Height = mm(278.871);
  detalhe->SetReport(ppRpDuplicata);

  int n = 0;
  auto poe = [&](TReportElement* e, double y0, double x, double y, double w, double h) {
    // The counter runs on over both copies, since the elements share one owner and component names
    // must be unique within it. An element that already has a name keeps it.
    if (e->Name().empty()) e->SetName("ppDuplicata" + std::to_string(++n));
    e->SetBand(detalhe);
    e->Left = mm(x);
    // Offset and position are added before rounding. The copy offset of 140.23 mm is almost
    // exactly 530 pixels, so a label at 25.7 mm falls at 97 in the first copy and 627 in the
    // second, and both copies look alike.
    e->Top = mm(y0 + y);
    e->Width = mm(w);
    e->Height = mm(h);
    return e;
  };
  // Hands the same text back, so a caller can go on setting it, as is done for the word wrap of
  // the two long fields.
  auto fonte = [](TReportText* t, const char* nome, int tamanho, platform::vcl::TFontStyles estilo) {
    t->Font.Name = nome;
    t->Font.Size = tamanho;
    t->Font.Style = estilo;
    t->Font.Color = platform::vcl::clBlack;
    return t;
  };
  auto rotulo = [&](double y0, const char* texto, double x, double y, double w, double h = 4.5,
                    platform::vcl::TFontStyles estilo = 0, int tamanho = 10) {
    auto* l = new TppLabel(this);
    l->Caption = texto;
    poe(l, y0, x, y, w, h);
    return fonte(l, "Arial", tamanho, estilo);
  };
  // Differs from rotulo in its default style: row data is bold and captions are plain unless the
  // call says otherwise.
  auto campo = [&](double y0, const char* field, double x, double y, double w, double h = 4.5,
                   platform::vcl::TFontStyles estilo = platform::vcl::fsBold, int tamanho = 10,
                   const char* nome = "Arial") {
    auto* t = new TppDBText(this);
    t->DataField = field;
    poe(t, y0, x, y, w, h);
    return fonte(t, nome, tamanho, estilo);
  };
  // Without a fill colour only the frame is drawn, so a box can surround others without covering
  // them.
  auto caixa = [&](double y0, double x, double y, double w, double h, TColor fundo = platform::vcl::clNone) {
    auto* s = new TppShape(this);
    s->BrushColor = fundo;
    return poe(s, y0, x, y, w, h);
  };
  auto linha = [&](double y0, double x, double y, double w) {
    auto* l = new TppLine(this);
    return poe(l, y0, x, y, w, 0.5);
  };
  using platform::vcl::fsBold;
  using platform::vcl::fsItalic;
  // Both copies go into the same band, so one row prints twice without being read twice. The
  // second starts at 140.23 mm and ends at 273.83, inside the band's 278.871; a taller copy has to
  // keep within that.
  for (int via = 0; via < 2; ++via) {
    const double y0 = via * 140.23;
    caixa(y0, 0, 0, 197.3, 133.6);
    auto* logo = static_cast<TppImage*>(poe(new TppImage(this), y0, 1, 1, 54.8, 31.0));
    // Logos of different sizes are fitted to the 54.8 by 31 mm frame. The pointer is kept in a
    // member because the picture is only known when a row prints.
    logo->Stretch = true;
    (via == 0 ? ppLogoDuplicata1 : ppLogoDuplicata2) = logo;
    caixa(y0, 56.3, 1, 140.5, 23.5);
    campo(y0, "EMPRESA", 58, 2, 136, 6, fsBold | fsItalic, 12, "Times New Roman");
    campo(y0, "ENDERECO_EMPRESA", 58, 9, 136, 4.5, fsItalic, 10, "Times New Roman");
    campo(y0, "CIDADE_FONE_EMPRESA", 58, 14, 136, 4.5, fsItalic, 10, "Times New Roman");
    campo(y0, "CNPJ_INSC_EMPRESA", 58, 19, 136, 4.5, fsItalic, 10, "Times New Roman");
    caixa(y0, 56.3, 24.5, 140.5, 6.9);
    rotulo(y0, "DATA DE EMISSÃO:", 58, 25.7, 40, 4.5, fsBold);
    campo(y0, "DATA_EMISSAO", 100, 25.2, 40, 5.5, fsBold, 12);
    // the bill grid
    caixa(y0, 1, 33, 129.4, 20);
    // The grey strip is added before the captions that stand on it; keep that order, as later
    // elements print over earlier ones.
    caixa(y0, 1, 33, 129.4, 5, kCinza);
    rotulo(y0, "F A T U R A", 2, 33.3, 40, 4.5, fsBold);
    rotulo(y0, "D U P L I C A T A", 45, 33.3, 50, 4.5, fsBold);
    rotulo(y0, "VENCIMENTO", 100, 33.3, 30, 4.5, fsBold);
    rotulo(y0, "Valor R$", 2, 38.5, 20);
    rotulo(y0, "Número", 24, 38.5, 20);
    rotulo(y0, "Valor R$", 45, 38.5, 25);
    rotulo(y0, "N° Ordem", 72, 38.5, 25);
    // Each entry is column, left edge and width. The left edges repeat those of the captions above
    // (2, 24, 45, 72, 100), so a moved caption needs its entry moved as well.
    for (const auto& [field, x, w] : {std::tuple{"VALOR_FATURA", 2.0, 21.0}, {"NUMERO_FATURA", 24.0, 20.0},
                                      {"VALOR_DUPLICATA", 45.0, 26.0}, {"NUMERO_DUPLICATA", 72.0, 26.0},
                                      {"DATA_VENCIMENTO", 100.0, 29.0}})
      campo(y0, field, x, 45, w, 5, fsBold, 11);
    caixa(y0, 131, 33, 65.9, 25.4);
    rotulo(y0, "Para uso da Instituição Financeira", 132, 34, 63);
    rotulo(y0, "Desconto de ", 2, 54.5, 24);
    // The style 0 switches off the bold that campo applies by default.
    campo(y0, "DESCONTO", 26, 54.5, 18, 4.5, 0);
    rotulo(y0, "até", 45, 54.5, 8);
    campo(y0, "DATA_DESCONTO", 54, 54.5, 25, 4.5, 0);
    // the payer
    caixa(y0, 1, 60, 195.8, 24.1);
    rotulo(y0, "Nome Sacado:", 2, 60.5, 28);
    campo(y0, "SACADO", 31, 60.5, 160);
    rotulo(y0, "Endereço:", 2, 65, 28);
    campo(y0, "ENDERECO", 31, 65, 160);
    rotulo(y0, "Município:", 2, 69.5, 28);
    campo(y0, "CIDADE", 31, 69.5, 70);
    rotulo(y0, "Estado:", 103, 69.5, 16);
    campo(y0, "UF", 120, 69.5, 12);
    rotulo(y0, "Cep:", 134, 69.5, 10);
    campo(y0, "CEP", 145, 69.5, 30);
    rotulo(y0, "Praça Pagto.:", 2, 74, 28);
    // The place of payment is the payer's city, so the same column is printed a second time.
    campo(y0, "CIDADE", 31, 74, 70);
    rotulo(y0, "Insc. CNPJ N°:", 2, 78.5, 28);
    campo(y0, "CNPJ", 31, 78.5, 60);
    rotulo(y0, "Inscr. Est. N°:", 103, 78.5, 28);
    campo(y0, "INSCRICAO_ESTADUAL", 132, 78.5, 60);
    // the amount in words
    caixa(y0, 1, 85, 195.8, 11.9, kCinza);
    rotulo(y0, "VALOR POR", 2, 86, 24, 4.5, fsBold);
    rotulo(y0, "EXTENSO", 2, 91, 24, 4.5, fsBold);
    auto* extenso = campo(y0, "VALOR_EXTENSO", 28, 86, 167, 10, fsBold);
    // The amount in words varies in length, so it may break into a second line within its 10 mm.
    extenso->WordWrap = true;
    // the acceptance
    caixa(y0, 1, 97.5, 195.8, 21.2);
    // The text comes complete from the query, with the issuer's name inside it; the smaller type
    // and the wrap make room for a long name.
    auto* mensagem = campo(y0, "MENSAGEM", 2, 98, 193, 9, 0, 9);
    mensagem->WordWrap = true;
    rotulo(y0, "Em ______/_______/_______", 10, 109, 60);
    rotulo(y0, "Data do Aceite", 22, 114, 40);
    linha(y0, 110, 113, 80);
    rotulo(y0, "Assinatura do Sacado", 130, 114, 50);
    // the issuer
    caixa(y0, 1, 119.3, 195.8, 15.6);
    campo(y0, "EMPRESA", 2, 121, 100, 5.5, fsBold, 12);
    linha(y0, 110, 127, 80);
    rotulo(y0, "Assinatura do emitente", 130, 128, 50);
    // This mark is the only thing in which the two copies differ.
    rotulo(y0, via == 0 ? "1ª Via" : "2ª Via", 180, 131, 15, 3, fsBold, 6);
  }
  // the company's logo on both copies, from the row
  detalhe->BeforePrint = [this](platform::vcl::TObject*) {
    // Runs before the band prints, when the query stands on the row being printed. Rows can belong
    // to different companies, so the logo is set anew for each; an empty one replaces the previous
    // row's.
    const std::string logo = Q_Duplicata->FieldByName("LOGOTIPO").AsString();
    ppLogoDuplicata1->Picture = logo;
    ppLogoDuplicata2->Picture = logo;
  };
}

}  // namespace banking
