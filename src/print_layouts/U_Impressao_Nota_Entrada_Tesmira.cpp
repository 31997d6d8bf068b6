// U_Impressao_Nota_Entrada_Tesmira.cpp - the Tesmira layout (170 x 72,
// 6 lpi, 20 cpi, statements untagged): the invoice's supplier (completed by
// its rural property) as the party, "XX" only when the company's sales
// parameters say IMPRIME_TIPO_NOTA 2 or 3, the payable titles one after
// the other on line 24, 13 items from line 28 with every value printed,
// three observation lines of 80 characters.
//
// The printer dialog comes right after Abrir at every print, and once more
// before Fechar on the component's first use; cancelling either sends and
// marks nothing. The observations' line breaks print as blanks.
#include "print_layouts/U_Impressao_Nota_Entrada_Tesmira.h"

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "print_layouts/ImpressaoNotaEntrada.h"

namespace print_layouts {

namespace {

using platform::db::TQuery;
using platform::print::comp12;
using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

std::string campo(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsString(); }
double numero(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsFloat(); }

std::string sqlItens() {
  return "SELECT I.QUANTIDADE_UND,\n I.UNIDADE_ENTRADA,\n I.VALOR_UNITARIO,\n I.VALOR_TOTAL,\n M.CODIGO_MATERIAL,\n"
         " DECODE(I.DETALHES,NULL,M.NOME,I.DETALHES) DESCRICAO,\n I.CODIGO_SITUACAO_TRIBUTARIA,\n"
         " I.ICMS ALIQUOTA_ICMS\n FROM TALVO_MAT.ITEM_ENTRADA I,\n TALVO_MAT.MATERIAL M,\n"
         " TALVO_FIS.CLASSIFICACAO_FISCAL C\n WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
         " AND I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         " AND C.ID_CLASSIFICACAO_FISCAL (+) = M.ID_CLASSIFICACAO_FISCAL\n ORDER BY M.NOME\n";
}

/// IMPRIME_TIPO_NOTA of the company's sales parameters (0 without a row or a value).
double tipoNota(double empresa) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT * FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  q.ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  q.Open();
  return q.Eof() ? 0 : q.FieldByName("IMPRIME_TIPO_NOTA").AsFloat();
}

}  // namespace

void imprime_nota_entrada_tesmira(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                  double SequencialNota) {
  if (!RDprint) throw platform::Exception("Componente de impressão não informado.");
  platform::print::TRDprint& rd = *RDprint;
  std::unique_ptr<TQuery> cab = AbreConsulta(Owner, SqlComum({}, true), SequencialNota);
  std::unique_ptr<TQuery> titulos = AbreConsulta(Owner, SqlVencimentos({}), SequencialNota);
  const double tipo = cab->Eof() ? 0 : tipoNota(numero(*cab, "CODIGO_EMPRESA"));

  AplicaGeometria(rd, {170, 72, TQteLpp::Seis, TTamanhoFonte::S20cpp, std::nullopt});
  rd.Abrir();
  TCancelaImpressao cancela(rd);
  if (!rd.Setup()) return;
  if (cab->Eof()) return;
  const TQuery& q = *cab;
  const std::string formulario = NumeroFormulario(numero(q, "NOTA_ENTRADA"));

  if (tipo == 2 || tipo == 3) rd.Imp(8, 119, "XX");
  rd.ImpF(7, 150, formulario, comp12);
  rd.Imp(14, 8, Trecho(campo(q, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40));
  rd.Imp(14, 52, campo(q, "CODIGO_NATUREZA_OPERACAO"));
  ImprimeParte(rd, q, {{17, 9}, {17, 115}, {17, 150}, {19, 9}, {}, {19, 128}, {19, 150}, {21, 9}, {21, 70}, {21, 98},
                      {21, 120}, {}});

  std::string linhaTitulos;
  for (; !titulos->Eof(); titulos->Next())
    linhaTitulos += campo(*titulos, "NUMERO_TITULO") + " - " + campo(*titulos, "DATA_VENCIMENTO") + " - " +
                    Dinheiro(numero(*titulos, "VALOR"));
  rd.Imp(24, 9, linhaTitulos);

  std::unique_ptr<TQuery> itens = AbreConsulta(Owner, sqlItens(), SequencialNota);
  int linha = 27;
  int contagem = 0;
  for (; !itens->Eof(); itens->Next()) {
    const TQuery& i = *itens;
    ++linha;
    ++contagem;
    rd.Imp(linha, 6, campo(i, "CODIGO_MATERIAL"));
    rd.Imp(linha, 18, Trecho(campo(i, "DESCRICAO"), 1, 40));
    rd.Imp(linha, 91, campo(i, "CODIGO_SITUACAO_TRIBUTARIA"));
    rd.Imp(linha, 99, campo(i, "UNIDADE_ENTRADA"));
    rd.Imp(linha, 110, Quantidade(numero(i, "QUANTIDADE_UND")));
    rd.Imp(linha, 122, DinheiroR10(numero(i, "VALOR_UNITARIO")));
    rd.Imp(linha, 148, DinheiroR10(numero(i, "VALOR_TOTAL")));
    rd.Imp(linha, 159, platform::FormatFloat("##0.00", numero(i, "ALIQUOTA_ICMS")));
  }
  if (contagem > 13) ExcedeuItens(rd);

  const std::string obs = core::UneLinhas(campo(q, "OBSERVACOES"));
  rd.Imp(41, 7, Trecho(obs, 1, 80));
  rd.Imp(42, 7, Trecho(obs, 81, 80));
  rd.Imp(43, 7, platform::Trim(Trecho(obs, 161, 80)));

  const std::array<int, 5> colunas = {26, 60, 90, 120, 148};
  ImprimeTotais(rd, q, 45, colunas, 47, colunas);
  ImprimeTransporte(rd, q, {{50, 9}, {50, 92}, {50, 103}, {50, 138}, {52, 9}, {52, 79}, {52, 122}, {52, 138}, {54, 20},
                            {54, 34}, {54, 130}, {54, 152}});
  rd.ImpF(68, 107, formulario, comp12);

  if (!FechaPagina(rd)) return;
  MarcaImpressa(SequencialNota, {});
}

}  // namespace print_layouts
