// U_Impressao_Nota_Entrada_Jorvessa.cpp - the Jorvessa layout (166 x 88,
// 8 lpi, 12 cpi, "PRG #8153") through the preview: the invoice's supplier
// as the party, goods (materials 'P' and 'M') from line 26 and services
// ('S') from line 42 filled side by side, the service total and ISS in
// boxes of their own.
//
// Per invoice, while goods or services remain:
//   goods step     the next goods row, unless it is the last one and more
//                  than 12 services remain
//   services step  when the goods are done, the page holds 10 goods lines,
//                  or the goods step printed nothing: a run of up to 13
//                  services (the last one held back while goods remain);
//                  anything left then breaks the page: "A TRANSPORTAR" for
//                  each area with a total, the asterisk fill, the number,
//                  Novapagina, the header, "DE TRANSPORTE" for each
//
// A goods step that printed nothing also starts the services, so one goods
// row with more than 12 services cannot wait on each other: every row
// prints once and the last goods row shares the last page with the last
// services. The invoice is marked once the job went from the preview; the
// caller's preview setting is put back; an error cancels the job.
#include "print_layouts/U_Impressao_Nota_Entrada_Jorvessa.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "print_layouts/ImpressaoClienteTransportadora.h"

#include <cmath>
#include <cstdint>

namespace print_layouts {

namespace {

using platform::db::TQuery;
using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

constexpr const char* kTag = "PRG #8153";

std::string campo(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsString(); }
double numero(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsFloat(); }

/// Goods ('P', 'M') or services ('S'); a material of several products gives its first classification.
std::string sqlItens(bool servicos) {
  return std::string("SELECT /*PRG #8153*/ I.QUANTIDADE_UND,\n I.UNIDADE_ENTRADA,\n") +
         " I.VALOR_UNITARIO_ITEM VALOR_UNITARIO,\n I.VALOR_TOTAL,\n M.CODIGO_MATERIAL,\n" +
         (servicos ? " M.NOME DESCRICAO,\n" : " DECODE(I.DETALHES,NULL,M.NOME,I.DETALHES) DESCRICAO,\n") +
         " I.CODIGO_SITUACAO_TRIBUTARIA,\n 0 DESCONTO,\n I.ICMS ALIQUOTA_ICMS,\n M.TIPO_MATERIAL,\n"
         " (SELECT MIN(C.CODIGO_CLASSIFICACAO) FROM TALVO_VEN.PRODUTO P, TALVO_FIS.CLASSIFICACAO_FISCAL C\n"
         "   WHERE P.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
         "     AND C.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL) CODIGO_CLASSIFICACAO\n"
         " FROM TALVO_MAT.ITEM_ENTRADA I,\n TALVO_MAT.MATERIAL M\n WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
         " AND I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n" +
         (servicos ? " AND M.TIPO_MATERIAL = 'S'\n" : " AND M.TIPO_MATERIAL IN ('P', 'M')\n") + " ORDER BY M.NOME\n";
}

double soma(const char* sql, double sequencial) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
  q.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencial);
  q.Open();
  return q.Fields(0).AsFloat();
}

struct Impressao {
  TRDprint& rd;
  const TQuery& q;
  TQuery& produtos;
  TQuery& servicos;
  bool temServicos;
  int linhaProduto = 26, linhaServico = 42, produtosNaPagina = 0;
  int produtosRestantes = 0, servicosRestantes = 0;
  double totalProdutos = 0, totalServicos = 0;

  void cabecalho() {
    rd.Imp(3, 86, NumeroFormulario(numero(q, "NOTA_ENTRADA")));
    rd.Imp(4, 74, "XX");
    rd.Imp(11, 1, Trecho(campo(q, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40));
    rd.Imp(11, 33, campo(q, "CODIGO_NATUREZA_OPERACAO"));
    ImprimeParte(rd, q, {{14, 2}, {14, 63}, {14, 86}, {16, 2}, {16, 49}, {16, 73}, {16, 86}, {18, 2}, {18, 45}, {18, 59},
                         {18, 63}, {}});
  }

  /// The goods step; false when it printed nothing.
  bool produto() {
    if (produtosRestantes == 0 || (produtosRestantes == 1 && servicosRestantes > 12)) return false;
    const TQuery& i = produtos;
    totalProdutos += numero(i, "VALOR_TOTAL");
    rd.Imp(linhaProduto, 1, PreencheEsquerda(campo(i, "CODIGO_MATERIAL"), 5));
    rd.Imp(linhaProduto, 11, Trecho(campo(i, "DESCRICAO"), 1, 28));
    rd.Imp(linhaProduto, 57, campo(i, "CODIGO_SITUACAO_TRIBUTARIA"));
    rd.Imp(linhaProduto, 62, campo(i, "UNIDADE_ENTRADA"));
    if (numero(i, "QUANTIDADE_UND") > 0)
      rd.Imp(linhaProduto, 65, PreencheEsquerda(platform::FormatFloat("#,##0.00", numero(i, "QUANTIDADE_UND")), 7));
    if (numero(i, "VALOR_UNITARIO") > 0)
      rd.Imp(linhaProduto, 74, PreencheEsquerda(Dinheiro(numero(i, "VALOR_UNITARIO")), 7));
    if (numero(i, "VALOR_TOTAL") > 0) rd.Imp(linhaProduto, 84, PreencheEsquerda(Dinheiro(numero(i, "VALOR_TOTAL")), 10));
    if (numero(i, "ALIQUOTA_ICMS") > 0) rd.Imp(linhaProduto, 95, platform::FormatFloat("#0", numero(i, "ALIQUOTA_ICMS")));
    ++produtosNaPagina;
    produtos.Next();
    ++linhaProduto;
    --produtosRestantes;
    return true;
  }

  /// A run of up to 13 services; true when anything is left for a next page.
  bool corridaServicos() {
    for (int k = 0; k < 13 && servicosRestantes > 0; ++k) {
      if (produtosRestantes > 0 && servicosRestantes == 1) break;
      const TQuery& s = servicos;
      totalServicos += numero(s, "VALOR_TOTAL");
      rd.Imp(linhaServico, 5, Trecho(campo(s, "DESCRICAO"), 1, 28));
      if (numero(s, "QUANTIDADE_UND") > 0)
        rd.Imp(linhaServico, 50, PreencheEsquerda(platform::FormatFloat("#,##0.00", numero(s, "QUANTIDADE_UND")), 7));
      if (numero(s, "VALOR_UNITARIO") > 0)
        rd.Imp(linhaServico, 65, PreencheEsquerda(Dinheiro(numero(s, "VALOR_UNITARIO")), 7));
      if (numero(s, "VALOR_TOTAL") > 0)
        rd.Imp(linhaServico, 74, PreencheEsquerda(Dinheiro(numero(s, "VALOR_TOTAL")), 10));
      servicos.Next();
      ++linhaServico;
      --servicosRestantes;
    }
    return produtosRestantes > 0 || servicosRestantes > 0;
  }

  void quebra() {
    if (totalProdutos > 0)
      rd.Imp(linhaProduto, 28, "A TRANSPORTAR....    " + platform::FormatFloat("##,###,##0.00", totalProdutos));
    if (totalServicos > 0)
      rd.Imp(linhaServico, 28, "A TRANSPORTAR....    " + platform::FormatFloat("##,###,##0.00", totalServicos));
    if (temServicos) {
      rd.Imp(53, 86, "******");
      rd.Imp(48, 86, "******");
    }
    for (int linha : {58, 60})
      for (int coluna : {8, 24, 50, 70, 82}) rd.Imp(linha, coluna, "******");
    const std::string s16(16, '*');
    rd.Imp(63, 4, s16);
    rd.Imp(63, 56, "*");
    rd.Imp(63, 60, "********");
    rd.Imp(63, 75, "********");
    rd.Imp(65, 4, s16);
    rd.Imp(65, 48, s16);
    rd.Imp(65, 70, "**");
    rd.Imp(65, 75, "*********");
    rd.Imp(67, 10, "***");
    rd.Imp(67, 20, "*****");
    rd.Imp(67, 72, "*******");
    rd.Imp(67, 85, "*******");
    // the page number: the invoice number as plain text, its last six characters
    const std::string n = std::to_string(static_cast<long long>(std::llround(numero(q, "NOTA_ENTRADA"))));
    rd.Imp(84, 87, n.size() > 6 ? n.substr(n.size() - 6) : n);
    rd.Novapagina();
    cabecalho();
    linhaProduto = 26;
    linhaServico = 42;
    produtosNaPagina = 0;
    if (totalProdutos > 0) {
      rd.Imp(linhaProduto, 2, "DE TRANSPORTE ..... " + Dinheiro(totalProdutos));
      produtosNaPagina = 1;
      ++linhaProduto;
    }
    if (totalServicos > 0) {
      rd.Imp(linhaServico, 2, "DE TRANSPORTE ..... " + Dinheiro(totalServicos));
      ++linhaServico;
    }
  }
};

}  // namespace

void imprime_nota_entrada_jorvessa(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                   double SequencialNota) {
  if (!RDprint) throw platform::Exception("Componente de impressão não informado.");
  TRDprint& rd = *RDprint;
  TPreviewDaChamada preview(rd);
  AplicaGeometria(rd, {166, 88, TQteLpp::Oito, TTamanhoFonte::S12cpp, true});
  rd.Abrir();
  TCancelaImpressao cancela(rd);
  std::unique_ptr<TQuery> cab = AbreConsulta(Owner, SqlComum(kTag, true), SequencialNota);
  std::vector<double> impressas;
  for (bool primeira = true; !cab->Eof(); cab->Next(), primeira = false) {
    if (!primeira) rd.Novapagina();
    const TQuery& q = *cab;
    std::unique_ptr<TQuery> produtos = AbreConsulta(Owner, sqlItens(false), SequencialNota);
    std::unique_ptr<TQuery> servicos = AbreConsulta(Owner, sqlItens(true), SequencialNota);
    Impressao p{rd, q, *produtos, *servicos, false};
    p.produtosRestantes = produtos->RecordCount();
    p.servicosRestantes = servicos->RecordCount();
    p.temServicos = p.servicosRestantes > 0;
    p.cabecalho();
    while (p.produtosRestantes > 0 || p.servicosRestantes > 0) {
      const bool imprimiu = p.produto();
      if ((p.produtosRestantes == 0 || p.produtosNaPagina >= 10 || !imprimiu) && p.corridaServicos()) p.quebra();
    }
    const std::vector<std::string> obs = LinhasDoTexto(campo(q, "OBSERVACOES"));
    for (std::size_t k = 0; k < obs.size(); ++k) rd.Imp(26 + p.produtosNaPagina + int(k), 2, obs[k]);
    if (p.temServicos) {
      rd.Imp(53, 84, PreencheEsquerda(Dinheiro(soma("SELECT /*PRG #8153*/ SUM(I.VALOR_TOTAL) TOTAL_SERVICO\n"
                                                    " FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.MATERIAL M\n"
                                                    " WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
                                                    " AND I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                                                    " AND M.TIPO_MATERIAL = 'S'\n",
                                                    SequencialNota)),
                                      10));
      rd.Imp(48, 84, PreencheEsquerda(Dinheiro(soma("SELECT /*PRG #8153*/ SUM(NVL(T.IMPOSTO_CREDITADO,0)) VALOR_ISS\n"
                                                    " FROM TALVO_MAT.TRIBUTACAO_ENTRADA T\n"
                                                    " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                                                    " AND T.CODIGO_TIPO_IMPOSTO = 11\n",
                                                    SequencialNota)),
                                      10));
    }
    rd.Imp(58, 8, Dinheiro(numero(q, "BASE_CALCULO_ICMS")));
    rd.Imp(58, 24, Dinheiro(numero(q, "VALOR_ICMS")));
    rd.Imp(58, 50, "0,00");
    rd.Imp(58, 70, "0,00");
    rd.Imp(58, 82, DinheiroR10(numero(q, "TOTAL_PRODUTOS")));
    rd.Imp(60, 8, Dinheiro(numero(q, "FRETE")));
    rd.Imp(60, 24, "0,00");
    rd.Imp(60, 70, Dinheiro(numero(q, "VALOR_IPI")));
    rd.Imp(60, 82, DinheiroR10(numero(q, "VALOR_TOTAL")));
    ImprimeTransporte(rd, q, {{63, 4}, {63, 56}, {}, {63, 75}, {65, 4}, {65, 48}, {65, 70}, {65, 75}, {67, 10},
                              {67, 20}, {67, 72}, {67, 85}});
    rd.Imp(84, 87, NumeroFormulario(numero(q, "NOTA_ENTRADA")));
    impressas.push_back(numero(q, "SEQUENCIAL_NOTA_ENTRADA"));
  }
  // No printer dialog; the preview closed without printing sends and marks nothing.
  if (!rd.Fechar()) return;
  for (double nota : impressas) MarcaImpressa(nota, kTag);
}

}  // namespace print_layouts
