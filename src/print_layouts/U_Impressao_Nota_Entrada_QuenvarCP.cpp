// U_Impressao_Nota_Entrada_QuenvarCP.cpp - the QuenvarCP layout on a narrow
// form (96 x 66, 6 lpi, 20 cpi, spooler off, "PRG #7591"): the invoice's
// supplier as the party, items on 19 to 31 (13 items; observations do not
// count), three observation lines on 33 to 35 always, the carrier without
// accents. The map reaches column 148: text past the 96 columns is kept.
//
// An invoice not printed before (USO_INTERNO not 'I') prints the company's
// next free number, and the marking stores that number as its NOTA_ENTRADA
// in the same transaction: a reprint shows it again and the next invoice
// takes the one after.
#include "print_layouts/U_Impressao_Nota_Entrada_QuenvarCP.h"

#include "core/RotinasBanco.h"
#include "core/utils/Texto.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "print_layouts/ImpressaoNotaEntrada.h"

#include <optional>

namespace print_layouts {

namespace {

using platform::db::TQuery;
using platform::print::comp12;
using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

constexpr const char* kTag = "PRG #7591";

std::string campo(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsString(); }
double numero(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsFloat(); }

double proximaNota(double empresa) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(SqlProximaNotaQuenvar());
  q.ParamByName("empresa").SetAsFloat(empresa);
  q.Open();
  return q.Eof() ? 1 : q.FieldByName("nota_entrada").AsFloat();
}

}  // namespace

std::string SqlProximaNotaQuenvar() {
  return "SELECT /*PRG #7591*/ DECODE((SELECT P.CONTROLA_NUMERACAO_NOTA FROM TALVO_VEN.PARAMETROS P\n"
         "                              WHERE P.CODIGO_EMPRESA = :empresa), 1, B.NOTA_ENTRADA, A.NOTA_ENTRADA) nota_entrada,\n"
         "       DECODE((SELECT P.CONTROLA_NUMERACAO_NOTA FROM TALVO_VEN.PARAMETROS P\n"
         "                WHERE P.CODIGO_EMPRESA = :empresa), 1, B.DATA_EMISSAO, A.DATA_EMISSAO) ultima_data_faturamento\n"
         "  FROM (SELECT NVL(MAX(N.NOTA_ENTRADA), 0) + 1 NOTA_ENTRADA, NVL(MAX(N.DATA_EMISSAO), TRUNC(SYSDATE)) DATA_EMISSAO\n"
         "          FROM TALVO_MAT.NOTA_ENTRADA N\n"
         "         WHERE N.CODIGO_EMPRESA = :empresa\n"
         "           AND NVL(N.ORIGEM, ' ') <> 'D'\n"
         "           AND N.ESPECIE = 'NF') A,\n"
         "       (SELECT NVL(MAX(N.NOTA_ENTRADA), 0) + 1 NOTA_ENTRADA, NVL(MAX(N.DATA_EMISSAO), TRUNC(SYSDATE)) DATA_EMISSAO\n"
         "          FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_VEN.PARAMETROS P\n"
         "         WHERE N.CODIGO_EMPRESA = :empresa\n"
         "           AND NVL(N.ORIGEM, ' ') <> 'D'\n"
         "           AND P.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
         "           AND N.ESPECIE = P.ESPECIE\n"
         "           AND N.SERIE = P.SERIE) B\n";
}

void imprime_nota_entrada_quenvarCP(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                    double SequencialNota) {
  if (!RDprint) throw platform::Exception("Componente de impressão não informado.");
  platform::print::TRDprint& rd = *RDprint;
  std::unique_ptr<TQuery> cab = AbreConsulta(Owner, SqlComum(kTag, true), SequencialNota);
  AplicaGeometria(rd, {96, 66, TQteLpp::Seis, TTamanhoFonte::S20cpp, false});
  rd.Abrir();
  TCancelaImpressao cancela(rd);
  if (cab->Eof()) return;
  const TQuery& q = *cab;

  // the number: the stored one once printed, else the company's next free one
  const bool impressa = campo(q, "USO_INTERNO") == "I";
  const double nota = impressa ? numero(q, "NOTA_ENTRADA") : proximaNota(numero(q, "CODIGO_EMPRESA"));
  const std::string formulario = NumeroFormulario(nota);

  rd.Imp(4, 124, "XX");
  rd.ImpF(4, 144, formulario, comp12);
  rd.Imp(9, 2, Trecho(campo(q, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40));
  rd.Imp(9, 49, campo(q, "CODIGO_NATUREZA_OPERACAO"));
  ImprimeParte(rd, q, {{12, 2}, {12, 104}, {12, 148}, {14, 4}, {}, {14, 124}, {14, 148}, {16, 4}, {16, 66}, {16, 95},
                      {16, 106}, {}});

  std::unique_ptr<TQuery> itens = AbreConsulta(Owner, SqlItens(kTag), SequencialNota);
  int linha = 18;
  int contagem = 0;
  for (; !itens->Eof(); itens->Next()) {
    const TQuery& i = *itens;
    ++linha;
    ++contagem;
    rd.Imp(linha, 2, campo(i, "CODIGO_MATERIAL"));
    rd.Imp(linha, 12, Trecho(campo(i, "DESCRICAO"), 1, 40));
    rd.Imp(linha, 81, campo(i, "UNIDADE_ENTRADA"));
    ValoresItem(rd, i, linha, 87, 100, 120);
    if (numero(i, "ALIQUOTA_ICMS") > 0) rd.Imp(linha, 136, Aliquota(numero(i, "ALIQUOTA_ICMS")));
  }
  // The products box first takes the net value; the totals block writes TOTAL_PRODUTOS over it.
  rd.Imp(39, 138, DinheiroR10(numero(q, "TOTAL_PRODUTOS") - numero(q, "DESCONTO") - numero(q, "DESPESAS_ACESSORIAS")));
  if (contagem > 13) ExcedeuItens(rd);

  const std::string obs = core::UneLinhas(campo(q, "OBSERVACOES"));
  rd.Imp(33, 7, Trecho(obs, 1, 80));
  rd.Imp(34, 7, Trecho(obs, 81, 80));
  rd.Imp(35, 7, platform::Trim(Trecho(obs, 161, 80)));

  const std::array<int, 5> colunas = {12, 44, 80, 110, 138};
  ImprimeTotais(rd, q, 39, colunas, 41, colunas);
  rd.Imp(44, 2, core::RemoveAcentos(campo(q, "RAZAO_SOCIAL_TRANSPORTADORA")));
  ImprimeTransporte(rd, q, {{}, {44, 99}, {44, 102}, {44, 128}, {46, 2}, {46, 82}, {46, 120}, {46, 128}, {48, 12},
                            {48, 20}, {48, 116}, {48, 142}});
  rd.ImpF(62, 144, formulario, comp12);

  if (!FechaPagina(rd)) return;
  MarcaImpressa(SequencialNota, kTag, impressa ? std::nullopt : std::optional<double>(nota));
}

}  // namespace print_layouts
