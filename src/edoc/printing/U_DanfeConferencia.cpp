// U_DanfeConferencia.cpp - the DANFE conference report: the documents of the
// set with their issuer, recipient, carrier and totals; their instalments
// and items as sub-reports reopened for each document.
#include "edoc/printing/U_DanfeConferencia.h"

#include "core/RotinasBanco.h"
#include "edoc/printing/Conferencia_p.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"

#include <initializer_list>

namespace edoc {

using namespace platform::print;
using platform::vcl::TAlignment;
using platform::vcl::TComponent;

namespace {

// A value as the DANFE shows it: decimal comma, null as 0.
#define DANFE_V2(x) "REPLACE(TO_CHAR(NVL(" x ", 0), 'FM999999999990.00'), '.', ',')"
// The same with four decimals, for quantities and unit prices: 1234.5 becomes 1234,5000 and null
// becomes 0,0000. The mask's point doesn't depend on the session's NLS settings, so REPLACE finds
// it under any locale. The mask has twelve integer digits; Oracle prints # signs for a wider
// number.
#define DANFE_V4(x) "REPLACE(TO_CHAR(NVL(" x ", 0), 'FM999999999990.0000'), '.', ',')"
// A total over the document's items, as a correlated subquery: the enclosing query must name
// NOTA_FISCAL as NF. It gives null for a document without items, which DANFE_V2 then turns into
// 0,00. Where two sums are subtracted, each needs its own NVL, or one null sum would make the
// whole difference null and print 0,00. The column must be a string literal, since the macro joins
// literals.
#define DANFE_SOMA(x) "(SELECT SUM(I." x ") FROM TALVO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL)"

// The recipient, dates, payment, totals, carrier and volumes both reports show.
#define DANFE_COMUNS                                                                                                   \
  "       NF.NUMERO_DOCUMENTO, NF.SERIE, DECODE(NF.TIPO_DOCUMENTO, 0, 2, 1) TIPO_NOTA,\n"                              \
  "       LPAD(NF.ID_NOTA_FISCAL, 8, '0') NOTA_SAIDA, NF.CHAVE_ACESSO, NF.NATUREZA_OPERACAO, NF.SITUACAO,\n"            \
  "       NF.NOME_DEST, NF.IE_DEST, TALVO.FORMATA_CNPJ(NF.DOCUMENTO_DEST) CNPJ_CPF_DESTINATARIO,\n"                   \
  "       TRIM(D.ENDERECO || ' ' || D.NUMERO) ENDERECO_DEST, D.BAIRRO BAIRRO_DEST, D.CEP CEP_DEST,\n"                  \
  "       D.CIDADE CIDADE_DEST, D.FONE FONE_DEST, NF.UF_DEST,\n"                                                      \
  "       TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO,\n"                                                     \
  "       TO_CHAR(NF.DATA_SAIDA_ENTRADA, 'DD/MM/YYYY') DATA_SAIDA,\n"                                                 \
  "       NVL(TRIM(R.HORARIO_SAIDA), TO_CHAR(SYSDATE, 'HH24:MI:SS')) HORA_SAIDA,\n"                                   \
  "       DECODE(NF.INDICADOR_PAGAMENTO, 0, 'PAGAMENTO A VISTA', 1, 'PAGAMENTO A PRAZO', 'OUTROS') DESCRICAO_FATURAMENTO,\n" \
  "       " DANFE_V2(DANFE_SOMA("BASE_ICMS")) " BASE_ICMS,\n"                                                         \
  "       " DANFE_V2("NVL(" DANFE_SOMA("VALOR_ICMS") ", 0) - NVL(" DANFE_SOMA("VALOR_FCP") ", 0)") " VALOR_ICMS,\n"    \
  "       " DANFE_V2(DANFE_SOMA("BASE_ICMS_ST")) " BASE_ICMS_ST,\n"                                                   \
  "       " DANFE_V2("NVL(" DANFE_SOMA("VALOR_ICMS_ST") ", 0) - NVL(" DANFE_SOMA("VALOR_FCP_ST") ", 0)") " VALOR_ICMS_ST,\n" \
  "       " DANFE_V2("NF.VALOR_PRODUTOS") " VALOR_PRODUTOS, " DANFE_V2("NF.VALOR_FRETE") " VALOR_FRETE,\n"             \
  "       " DANFE_V2("NF.VALOR_SEGURO") " VALOR_SEGURO, " DANFE_V2("NF.VALOR_DESCONTO") " VALOR_DESCONTO,\n"           \
  "       " DANFE_V2("NF.VALOR_OUTRAS") " VALOR_OUTRAS, " DANFE_V2(DANFE_SOMA("VALOR_IPI")) " VALOR_IPI,\n"             \
  "       " DANFE_V2("NF.VALOR_TOTAL") " VALOR_TOTAL,\n"                                                              \
  "       T.RAZAO_SOCIAL NOME_TRANSPORTADORA,\n"                                                                      \
  "       DECODE(NF.MODALIDADE_FRETE, 0, '0-Emitente', 1, '1-Dest/Rem', 2, '2-Terceiros', '9-Sem Frete') MODALIDADE_FRETES,\n" \
  "       NF.PLACA_VEICULO, NF.UF_VEICULO, TALVO.FORMATA_CNPJ(TALVO.SO_NUMERO(T.CGC)) CPF_CNPJ_TRANSPORTADORA,\n"      \
  "       T.ENDERECO ENDERECO_TRANSPORTADORA, T.CIDADE CIDADE_TRANSPORTADORA, T.UF UF_TRANSPORTADORA,\n"              \
  "       T.INSCRICAO_ESTADUAL IE_TRANSPORTADORA, NVL(NF.QUANTIDADE_VOLUMES, 0) VOLUMES, NF.ESPECIE_VOLUMES,\n"       \
  "       NF.MARCA_VOLUMES, REPLACE(TO_CHAR(NF.PESO_LIQUIDO, 'FM999999999990.000'), '.', ',') PESO_LIQUIDO,\n"        \
  "       REPLACE(TO_CHAR(NF.PESO_BRUTO, 'FM999999999990.000'), '.', ',') PESO_BRUTO,\n"                             \
  "       NF.INFORMACOES_COMPLEMENTARES\n"

// The documents of the set, with what each report joins; the exit time is
// the manifest's departure time, else the current time.
#define DANFE_ORIGEM(mais)                                                                                             \
  "  FROM TALVO_NFE.VW_NFE2 V, TALVO_NFE.NOTA_FISCAL NF, TALVO_FIS.EMPRESA E, TALVO_VEN.ENTIDADE D,\n"               \
  "       TALVO_VEN.TRANSPORTADORA T, TALVO_VEN.ROMANEIO R" mais "\n"                                                  \
  " WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = :CONJUNTO)\n"                \
  "   AND NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL\n"                                                                     \
  "   AND E.CODIGO_EMPRESA(+) = NF.CODIGO_EMPRESA\n"                                                                 \
  "   AND D.ID_ENTIDADE(+) = NF.ID_ENTIDADE_DEST\n"                                                                  \
  "   AND T.SEQUENCIAL_TRANSPORTADORA(+) = NF.SEQUENCIAL_TRANSPORTADORA\n"                                           \
  "   AND R.SEQUENCIAL_ROMANEIO(+) = NF.SEQUENCIAL_ROMANEIO\n"

// One row per document, in number order, with the id settling equal numbers. The issuer,
// recipient, carrier and manifest are outer joins, so a document lacking one of them still prints,
// with those fields empty. The issuer's fields are plain values here apart from the phone, as
// montar draws their titles itself. DANFE_COMUNS relies on the aliases NF, D, T and R that
// DANFE_ORIGEM defines.
constexpr const char* kSqlDanfe =
    "SELECT NF.ID_NOTA_FISCAL, E.RAZAO_SOCIAL NOME_EMITENTE,\n"
    "       TRIM(E.ENDERECO || ' ' || E.NUMERO || ' ' || E.BAIRRO) ENDERECO_EMITENTE,\n"
    "       E.CIDADE || ' - ' || E.CEP CIDADE_EMITENTE, 'FONE: ' || E.FONE FONE_EMITENTE,\n"
    "       TALVO.FORMATA_CNPJ(TALVO.SO_NUMERO(E.CGC)) CNPJ_EMITENTE, E.INSCRICAO_ESTADUAL IE_EMITENTE,\n" DANFE_COMUNS
        DANFE_ORIGEM("") " ORDER BY NF.NUMERO_DOCUMENTO, NF.ID_NOTA_FISCAL";

// A sum over the note's service items.
#define NFSE_SOMA(x)                                                                                                   \
  "(SELECT SUM(" x ") FROM TALVO_MAT.ITEM_NOTA_SERVICO S WHERE S.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)"

constexpr const char* kSqlNFSe =
    "SELECT NF.ID_NOTA_FISCAL, E.RAZAO_SOCIAL NOME_EMITENTE,\n"
    "       TRIM(E.ENDERECO || ' ' || E.NUMERO || ' ' || E.BAIRRO) ENDERECO_EMITENTE,\n"
    "       E.CIDADE || ' - ' || E.CEP CIDADE_EMITENTE, 'Telefone: ' || E.FONE FONE_EMITENTE,\n"
    "       'Inscr. Estadual/RG: ' || E.INSCRICAO_ESTADUAL IE_EMITENTE, 'Email: ' || E.EMAIL_FINANCEIRO EMAIL_EMITENTE,\n"
    "       'CNPJ/CPF: ' || TALVO.FORMATA_CNPJ(TALVO.SO_NUMERO(E.CGC)) CNPJ_EMITENTE,\n"
    "       'Incrição Municipal: ' || E.INSCRICAO_MUNICIPAL IM_EMITENTE,\n"
    "       'Código Atividade: ' || NS.CODIGO_ATIVIDADE_SERVICO ATIVIDADE_EMITENTE,\n"
    "       'Código: ' || NF.NATUREZA_OPERACAO CODIGO_NATUREZA,\n"
    "       TRIM(TALVO.EXTENSO(NVL(NF.VALOR_TOTAL, 0))) VALOR_EXTENSO,\n"
    "       SUBSTR(TALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO), 1, 100) DESCRICAO_SITUACAO,\n"
    "       " DANFE_V2(NFSE_SOMA("ROUND(S.VALOR_TOTAL * NVL(S.INSS, 0) / 100, 2)")) " INSS,\n"
    "       " DANFE_V2(NFSE_SOMA("ROUND(S.VALOR_TOTAL * NVL(S.IRRF, 0) / 100, 2)")) " IRRF,\n"
    "       " DANFE_V2(NFSE_SOMA("ROUND(S.VALOR_TOTAL * NVL(S.CSLL, 0) / 100, 2)")) " CSLL,\n"
    "       " DANFE_V2(NFSE_SOMA("ROUND(S.BASE_PIS * NVL(S.ALIQUOTA_PIS, 0) / 100, 2)")) " PIS,\n"
    "       " DANFE_V2(NFSE_SOMA("ROUND(S.BASE_COFINS * NVL(S.ALIQUOTA_COFINS, 0) / 100, 2)")) " COFINS,\n"
    "       " DANFE_V2("(SELECT MAX(S.ALIQUOTA_ISS) FROM TALVO_MAT.ITEM_NOTA_SERVICO S\n"
    "                   WHERE S.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)") " || '%' ALIQUOTAISS,\n"
    "       " DANFE_V2(NFSE_SOMA("S.VALOR_ISS")) " VALOR_ISSQN,\n"
    "       " DANFE_V2("ROUND(NVL(NF.VALOR_TOTAL, 0) / 100 * 17.59, 2)") " || ' (17,59%) Fonte IBPT' VALOR_APROX_TRIBUTOS,\n"
    DANFE_COMUNS DANFE_ORIGEM(", TALVO_MAT.NOTA_SAIDA NS") "   AND NS.ID_NOTA_FISCAL(+) = NF.ID_NOTA_FISCAL\n"
    " ORDER BY NF.NUMERO_DOCUMENTO, NF.ID_NOTA_FISCAL";

#undef NFSE_SOMA
#undef DANFE_ORIGEM
#undef DANFE_COMUNS

// The items of one document, given by NOTA. NOTA_FISCAL is joined for TIPO_DEVOLUCAO alone: with
// 'V' the quantity prints as 0,0000, and with another value or null it is the item's own. ICMS
// value and rate are shown less their FCP share, so a rate of 20 with an FCP of 2 prints 18,00,
// matching how the document totals are worked out.
constexpr const char* kSqlItens =
    "SELECT I.CODIGO_PRODUTO, TRIM(I.DESCRICAO || ' ' || I.INFORMACOES_ADICIONAIS) DESCRICAO, I.NCM, I.CST_ICMS,\n"
    "       I.CFOP, I.UNIDADE,\n"
    "       " DANFE_V4("DECODE(NF.TIPO_DEVOLUCAO, 'V', 0, I.QUANTIDADE)") " QUANTIDADE,\n"
    "       " DANFE_V4("I.VALOR_UNITARIO") " VALOR_UNITARIO, " DANFE_V2("I.VALOR_TOTAL") " VALOR_TOTAL,\n"
    "       " DANFE_V2("I.BASE_ICMS") " BASE_ICMS, " DANFE_V2("NVL(I.VALOR_ICMS, 0) - NVL(I.VALOR_FCP, 0)") " VALOR_ICMS,\n"
    "       " DANFE_V2("I.VALOR_IPI") " VALOR_IPI,\n"
    "       " DANFE_V2("NVL(I.ALIQUOTA_ICMS, 0) - NVL(I.ALIQUOTA_FCP, 0)") " ALIQUOTA_ICMS,\n"
    "       " DANFE_V2("I.ALIQUOTA_IPI") " ALIQUOTA_IPI\n"
    "  FROM TALVO_NFE.ITEM_NOTA I, TALVO_NFE.NOTA_FISCAL NF\n"
    " WHERE I.ID_NOTA_FISCAL = :NOTA\n"
    "   AND NF.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    " ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA";

// The instalments of one document, given by NOTA. The test on VALOR drops null amounts as well as
// zero ones, since a comparison with null is not true. LPAD turns number 1 into 001 and keeps just
// three characters of a longer number.
constexpr const char* kSqlFaturas =
    "SELECT LPAD(D.NUMERO, 3, '0') NDUP, TO_CHAR(D.DATA_VENCIMENTO, 'DD/MM/YYYY') DATA_VENCIMENTO,\n"
    "       " DANFE_V2("D.VALOR") " VDUP\n"
    "  FROM TALVO_NFE.DUPLICATA D\n"
    " WHERE D.ID_NOTA_FISCAL = :NOTA\n"
    "   AND D.VALOR > 0\n"
    " ORDER BY D.NUMERO";

#undef DANFE_SOMA
#undef DANFE_V4
#undef DANFE_V2

/// Item columns: title, field, left, width, right-aligned.
struct Coluna {
  // Heading text, drawn on the band above the items rather than on the item row.
  const char* titulo;
  // Must match a column alias in kSqlItens, as the item band reads that query.
  const char* campo;
  // Shared by the heading and the value, which keeps the two in line.
  int x, w;
  // Applies to the value; the heading keeps its default alignment.
  bool direita;
};
// Each column starts 2 units after the previous one ends: DESCRICAO covers 54 to 214 and NCM
// starts at 216. The last ends at 736, inside the 740 units the rest of the layout uses. To widen
// one column, shift those to its right and take the space from another.
constexpr Coluna kColunasItem[] = {
    {"Cod. Prod.", "CODIGO_PRODUTO", 0, 52, false}, {"Descriçao do Produto/Serviço", "DESCRICAO", 54, 160, false},
    {"NCM/SH", "NCM", 216, 42, false},              {"CST", "CST_ICMS", 260, 22, false},
    {"CFOP", "CFOP", 284, 26, false},               {"Unid.", "UNIDADE", 312, 24, false},
    {"Qtd.", "QUANTIDADE", 338, 46, true},          {"Vlr. Unit.", "VALOR_UNITARIO", 386, 50, true},
    {"Vlr. Total", "VALOR_TOTAL", 438, 50, true},   {"BC. ICMS", "BASE_ICMS", 490, 48, true},
    {"Vlr. ICMS", "VALOR_ICMS", 540, 44, true},     {"Vlr. IPI", "VALOR_IPI", 586, 42, true},
    {"Alíq. ICMS", "ALIQUOTA_ICMS", 630, 52, true}, {"Alíq. IPI", "ALIQUOTA_IPI", 684, 52, true},
};

}  // namespace

// Prepares the queries and builds the layout without opening any query itself. The set number is
// kept for Abrir, which binds it on each opening.
TDanfeConferencia::TDanfeConferencia(TComponent* owner, int conjunto, TConferencia tipo)
    : TComponent(owner),
      Q_DanfeConferencia(core::NovaQuery()),
      Q_DanfeConferenciaItem(core::NovaQuery()),
      Q_DanfeConferenciaFatura(core::NovaQuery()),
      m_conjunto(conjunto),
      m_tipo(tipo) {
  // The type selects the main query alone; items and instalments use the same SQL for both
  // reports.
  const bool nfse = tipo == TConferencia::NFSe;
  Q_DanfeConferencia->Name = nfse ? "Q_DanfeConferenciaNFSe" : "Q_DanfeConferencia";
  Q_DanfeConferencia->SQL.SetText(nfse ? kSqlNFSe : kSqlDanfe);
  Q_DanfeConferenciaItem->SQL.SetText(kSqlItens);
  Q_DanfeConferenciaFatura->SQL.SetText(kSqlFaturas);
  // Comes last because the layout takes pointers to the queries created above and reads m_tipo.
  montar();
}

TDanfeConferencia::~TDanfeConferencia() = default;

// Reads the set afresh and returns the query's record count, so 0 means there is nothing to print.
// It is also the callback given to the report in montar, so it has to stand being called
// repeatedly; closing first lets a second call bind the set and run the query again.
int TDanfeConferencia::Abrir() {
  Q_DanfeConferencia->Close();
  Q_DanfeConferencia->ParamByName("CONJUNTO").SetAsInteger(m_conjunto);
  Q_DanfeConferencia->Open();
  return Q_DanfeConferencia->RecordCount();
}

// Sets the three watermark lines. They exist for the DANFE alone, so for an NFS-e the call does
// nothing. Testing one label is enough, because montar creates the three together. The captions
// start empty and stay as set until the next call, so call this before showing or printing.
void TDanfeConferencia::Tarja(const std::string& a, const std::string& b, const std::string& c) {
  if (!ppLabel75) return;
  ppLabel75->Caption = a;
  ppLabel76->Caption = b;
  ppLabel77->Caption = c;
}

void TDanfeConferencia::Visualizar() { conferencia::Visualiza(this, *Relatorio); }

// Prints without asking the user. The device and the dialog setting stay changed on Relatorio
// afterwards, as nothing here puts them back.
void TDanfeConferencia::Imprimir() {
  Relatorio->DeviceType = "Printer";
  Relatorio->ShowPrintDialog = false;
  Relatorio->Print();
}

// Builds the whole layout in code, once, from the constructor. The main band and the imposto and
// adicionais sub-reports show fields of the current document, while faturas and itens have queries
// of their own that are reopened for it. Positions are fixed, so moving an element means checking
// its neighbours and the band's height.
void TDanfeConferencia::montar() {
  const bool nfse = m_tipo == TConferencia::NFSe;
  // The callback captures this, so the report must not run it after this component is gone.
  Relatorio = conferencia::NovoRelatorio(this, nfse ? "RelatorioNFSe" : "Relatorio",
                                         nfse ? "NFS-e de Conferência" : "DANFE de Conferência",
                                         Q_DanfeConferencia.get(), ppImage2, [this] { Abrir(); });
  // Holds the issuer, the recipient and the payment text, whose last line starts at 236 of the 250
  // units. NewPage starts each document on its own page.
  auto* emitente = new TppDetailBand(this);
  emitente->Height = 250;
  emitente->NewPage = true;
  // The sub-reports with a query repeat a 12-unit row for each record. Those without one print
  // values of the document. BASE_ICMS, VALOR_ICMS, VALOR_IPI and VALOR_TOTAL are columns of both
  // the document and item queries, so the band a field is placed on decides whether it shows a
  // total or an item's value.
  auto* faturas = conferencia::SubRelatorio(this, 12, Q_DanfeConferenciaFatura.get());
  auto* imposto = conferencia::SubRelatorio(this, 150);
  auto* itens = conferencia::SubRelatorio(this, 12, Q_DanfeConferenciaItem.get());
  auto* adicionais = conferencia::SubRelatorio(this, 60);
  // Keep this order: imposto ends with the item headings, so itens has to follow it directly.
  for (TReportBand* b : std::initializer_list<TReportBand*>{emitente, faturas, imposto, itens, adicionais})
    b->SetReport(Relatorio);
  // Points a detail query at the document the main query is on at that moment. It must therefore
  // run while the report is printing that document, which is why it hangs on BeforePrint and not
  // on Abrir.
  const auto reabre = [this](platform::db::TQuery& q) {
    q.Close();
    q.ParamByName("NOTA").SetAsInteger(Q_DanfeConferencia->FieldByName("ID_NOTA_FISCAL").AsInteger());
    q.Open();
  };
  // The handler copies reabre, a local that is gone by the time the report prints; capturing it by
  // reference would leave it dangling.
  faturas->BeforePrint = [this, reabre](platform::vcl::TObject*) { reabre(*Q_DanfeConferenciaFatura); };
  itens->BeforePrint = [this, reabre](platform::vcl::TObject*) { reabre(*Q_DanfeConferenciaItem); };

  // The drawing helpers below capture this local by reference, so use them inside montar and never
  // store them in an event handler.
  const conferencia::TDesenho desenho(this);
  const auto rotulo = [&](TReportBand* banda, const std::string& texto, int x, int y, int w, double tamanho = 6) {
    return desenho.rotulo(banda, texto, x, y, w, tamanho);
  };
  // Returns the created text, so that callers can go on to change its font, alignment or
  // stretching.
  const auto campo = [&](TReportBand* banda, const char* nome, int x, int y, int w, double tamanho = 7) {
    return desenho.campo(banda, nome, x, y, w, tamanho);
  };
  const auto par = [&](TReportBand* banda, const char* titulo, const char* nome, int x, int y, int w) {
    desenho.par(banda, titulo, nome, x, y, w);
  };
  const auto secao = [&](TReportBand* banda, const char* titulo, int y) { desenho.secao(banda, titulo, y); };

  // the watermark first, under everything else
  const auto tarja = [&](const char* nome, int y) {
    // Empty until Tarja fills it, and as wide as the page layout, so that centring works across
    // the whole page.
    auto* l = rotulo(emitente, "", 0, y, 740, 80);
    l->SetName(nome);
    l->Height = 110;
    l->Alignment = TAlignment::taCenter;
    l->Font.Color = platform::vcl::clSilver;
    return l;
  };
  // For an NFS-e the labels are not created, which is the case Tarja tests for.
  if (!nfse) {
    ppLabel75 = tarja("ppLabel75", 20);
    ppLabel76 = tarja("ppLabel76", 120);
    ppLabel77 = tarja("ppLabel77", 220);
  }

  // The same member serves both reports, but the component's name depends on the type, so look it
  // up through ppImage2 rather than by name. Its width of 110 leaves a gap before the issuer's
  // texts at 116.
  ppImage2 = new TppImage(this);
  ppImage2->SetName(nfse ? "ppImage5" : "ppImage2");
  ppImage2->SetBand(emitente);
  ppImage2->Width = 110;
  ppImage2->Height = 56;
  ppImage2->Stretch = true;
  campo(emitente, "NOME_EMITENTE", 116, 0, 300, 9)->Font.Style = platform::vcl::fsBold;
  campo(emitente, "ENDERECO_EMITENTE", 116, 18, 300);
  campo(emitente, "CIDADE_EMITENTE", 116, 32, 300);
  if (nfse) {
    // the issuer's labelled texts, then the note's number, series and situation
    campo(emitente, "FONE_EMITENTE", 116, 46, 300);
    // Rows at 60, 74, 88 and 102, which stay clear of the recipient section at 132. A fifth row
    // would start at 116 and leave little room above that section.
    int y = 60;
    for (const char* nome : {"IE_EMITENTE", "EMAIL_EMITENTE", "CNPJ_EMITENTE", "IM_EMITENTE"}) {
      campo(emitente, nome, 116, y, 300);
      y += 14;
    }
    rotulo(emitente, "NFS-e", 430, 0, 120, 10)->Font.Style = platform::vcl::fsBold;
    rotulo(emitente, "Nota Fiscal de Serviço Eletrônica", 430, 20, 150);
    rotulo(emitente, "No.", 430, 38, 24);
    campo(emitente, "NUMERO_DOCUMENTO", 456, 36, 90);
    rotulo(emitente, "Série:", 550, 38, 30);
    campo(emitente, "SERIE", 582, 36, 40);
    // The situation text comes from the database already cut to 100 characters.
    par(emitente, "SITUAÇÃO", "DESCRICAO_SITUACAO", 430, 56, 310);
    campo(emitente, "ATIVIDADE_EMITENTE", 430, 82, 310);
    campo(emitente, "CODIGO_NATUREZA", 430, 96, 310);
    par(emitente, "CHAVE DE ACESSO", "CHAVE_ACESSO", 430, 110, 310);
  } else {
    campo(emitente, "FONE_EMITENTE", 116, 46, 300);
    rotulo(emitente, "DANFE", 430, 0, 120, 10)->Font.Style = platform::vcl::fsBold;
    rotulo(emitente, "Documento Auxiliar da Nota Fiscal Eletrônica", 430, 20, 150);
    rotulo(emitente, "Saída: 1", 430, 34, 60);
    rotulo(emitente, "Entrada: 2", 430, 46, 60);
    // Prints the digit that the legend beside it explains. The query maps document type 0 to 2,
    // Entrada, and any other type, null included, to 1, Saída.
    campo(emitente, "TIPO_NOTA", 500, 38, 20, 10);
    rotulo(emitente, "No.", 430, 62, 24);
    campo(emitente, "NUMERO_DOCUMENTO", 456, 60, 90);
    rotulo(emitente, "Série:", 550, 62, 30);
    campo(emitente, "SERIE", 582, 60, 40);
    par(emitente, "CHAVE DE ACESSO", "CHAVE_ACESSO", 430, 80, 310);
    par(emitente, "NATUREZA DA OPERAÇÃO", "NATUREZA_OPERACAO", 0, 80, 420);
    // Titled here because kSqlDanfe returns the bare number; the NFS-e query puts the label in the
    // value, so its branch uses campo instead.
    par(emitente, "CNPJ", "CNPJ_EMITENTE", 0, 104, 200);
    par(emitente, "INSCRIÇÃO ESTADUAL", "IE_EMITENTE", 210, 104, 200);
  }
  // From here down to the payment text both reports are alike, so the fields must come from
  // DANFE_COMUNS, which both queries include. Either branch above has to end before 132.
  secao(emitente, "Destinatário/Remetente", 132);
  par(emitente, "NOME/RAZÃO SOCIAL", "NOME_DEST", 0, 146, 400);
  par(emitente, "CNPJ/CPF", "CNPJ_CPF_DESTINATARIO", 410, 146, 170);
  par(emitente, "DATA DA EMISSÃO", "DATA_EMISSAO", 590, 146, 150);
  par(emitente, "ENDEREÇO", "ENDERECO_DEST", 0, 170, 300);
  par(emitente, "BAIRRO/DISTRITO", "BAIRRO_DEST", 310, 170, 180);
  par(emitente, "CEP", "CEP_DEST", 500, 170, 80);
  par(emitente, "DATA DA SAÍDA/ENTRADA", "DATA_SAIDA", 590, 170, 150);
  par(emitente, "MUNICÍPIO", "CIDADE_DEST", 0, 194, 300);
  par(emitente, "FONE/FAX", "FONE_DEST", 310, 194, 120);
  par(emitente, "UF", "UF_DEST", 440, 194, 30);
  par(emitente, "INSCRIÇÃO ESTADUAL", "IE_DEST", 480, 194, 100);
  par(emitente, "HORA DA SAÍDA", "HORA_SAIDA", 590, 194, 150);
  secao(emitente, "Fatura / Duplicata", 222);
  // Indicator 0 prints as cash and 1 as instalments; any other value, null included, prints
  // OUTROS.
  campo(emitente, "DESCRICAO_FATURAMENTO", 0, 236, 300);

  // Without instalments this band has no rows, while the section title above still prints because
  // it belongs to the main band.
  campo(faturas, "NDUP", 0, 0, 60);
  campo(faturas, "DATA_VENCIMENTO", 64, 0, 80);
  campo(faturas, "VDUP", 148, 0, 90)->Alignment = TAlignment::taRightJustify;

  secao(imposto, "Cálculo do Imposto", 4);
  // Five boxes of 140 every 148 units end at 732. The next row fits six of 118 every 124 and ends
  // at 738. An extra box in either row would pass the 740 limit.
  int x = 0;
  for (auto [titulo, nome] : {std::pair{"BASE DE CÁLC. DO ICMS", "BASE_ICMS"}, std::pair{"VALOR DO ICMS", "VALOR_ICMS"},
                              std::pair{"BASE DE CÁLC. ICMS S.T.", "BASE_ICMS_ST"},
                              std::pair{"VALOR DO ICMS SUBST.", "VALOR_ICMS_ST"},
                              std::pair{"V. TOTAL PRODUTOS", "VALOR_PRODUTOS"}}) {
    par(imposto, titulo, nome, x, 18, 140);
    x += 148;
  }
  x = 0;
  for (auto [titulo, nome] : {std::pair{"VALOR DO FRETE", "VALOR_FRETE"}, std::pair{"VALOR DO SEGURO", "VALOR_SEGURO"},
                              std::pair{"DESCONTO", "VALOR_DESCONTO"}, std::pair{"OUTRAS DESPESAS", "VALOR_OUTRAS"},
                              std::pair{"VALOR TOTAL IPI", "VALOR_IPI"}, std::pair{"V. TOTAL DA NOTA", "VALOR_TOTAL"}}) {
    par(imposto, titulo, nome, x, 42, 118);
    x += 124;
  }
  // Both branches must stay above 140, where the item headings go.
  if (nfse) {
    // the total in words and the service taxes where the DANFE has its carrier
    par(imposto, "VALOR POR EXTENSO", "VALOR_EXTENSO", 0, 66, 740);
    // Seven boxes of 96 every 100 units, ending at 696. The values are already formatted text, the
    // ISS rate with its percent sign.
    x = 0;
    for (auto [titulo, nome] : {std::pair{"INSS", "INSS"}, std::pair{"IRRF", "IRRF"}, std::pair{"CSLL", "CSLL"},
                                std::pair{"PIS", "PIS"}, std::pair{"COFINS", "COFINS"},
                                std::pair{"ALÍQUOTA ISS", "ALIQUOTAISS"}, std::pair{"VALOR DO ISSQN", "VALOR_ISSQN"}}) {
      par(imposto, titulo, nome, x, 92, 96);
      x += 100;
    }
    par(imposto, "VALOR APROXIMADO DOS TRIBUTOS", "VALOR_APROX_TRIBUTOS", 0, 116, 400);
  } else {
    secao(imposto, "Transportador / Volumes Transportados", 68);
    par(imposto, "NOME/RAZÃO SOCIAL", "NOME_TRANSPORTADORA", 0, 82, 250);
    // Codes 0, 1 and 2 have their own text; any other code, null included, prints as 9-Sem Frete.
    par(imposto, "FRETE POR CONTA", "MODALIDADE_FRETES", 256, 82, 90);
    par(imposto, "PLACA DO VEÍCULO", "PLACA_VEICULO", 350, 82, 90);
    // The vehicle's state, taken from the document like the plate. The UF in the row below is the
    // carrier's own, from its register, and the two can differ.
    par(imposto, "UF", "UF_VEICULO", 444, 82, 30);
    par(imposto, "CNPJ/CPF", "CPF_CNPJ_TRANSPORTADORA", 480, 82, 130);
    par(imposto, "INSCRIÇÃO ESTADUAL", "IE_TRANSPORTADORA", 616, 82, 124);
    par(imposto, "ENDEREÇO", "ENDERECO_TRANSPORTADORA", 0, 104, 300);
    par(imposto, "MUNICÍPIO", "CIDADE_TRANSPORTADORA", 306, 104, 200);
    par(imposto, "UF", "UF_TRANSPORTADORA", 512, 104, 30);
    x = 0;
    // A missing volume count prints 0, but a missing weight prints blank, because the weights are
    // formatted without NVL.
    for (auto [titulo, nome] : {std::pair{"QUANTIDADE", "VOLUMES"}, std::pair{"ESPÉCIE", "ESPECIE_VOLUMES"},
                                std::pair{"MARCA", "MARCA_VOLUMES"}, std::pair{"PESO LÍQUIDO", "PESO_LIQUIDO"},
                                std::pair{"PESO BRUTO", "PESO_BRUTO"}}) {
      par(imposto, titulo, nome, x, 124, 140);
      x += 148;
    }
  }
  // One pass places both parts of a column: the heading at the foot of imposto, printed once per
  // document, and the value on itens, repeated for each item. At 140 of that band's 150 units the
  // headings sit right above the first item.
  for (const Coluna& c : kColunasItem) {
    rotulo(imposto, c.titulo, c.x, 140, c.w, 5)->Font.Style = platform::vcl::fsBold;
    auto* t = campo(itens, c.campo, c.x, 0, c.w, 6);
    if (c.direita) t->Alignment = TAlignment::taRightJustify;
  }

  secao(adicionais, "Dados Adicionais", 6);
  rotulo(adicionais, "INFORMAÇÔES COMPLEMENTARES", 0, 20, 300);
  rotulo(adicionais, "RESERVADO AO FISCO", 480, 20, 200);
  // The width of 470 stops short of the tax authority's area at 480. Stretch lets a long text grow
  // downwards instead of being cut at the height of the field.
  auto* info = campo(adicionais, "INFORMACOES_COMPLEMENTARES", 0, 30, 470, 6);
  info->Stretch = true;
}

}  // namespace edoc
