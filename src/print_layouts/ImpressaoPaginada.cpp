// ImpressaoPaginada.cpp - the paged frame (ImpressaoPaginada.h).
#include "print_layouts/ImpressaoPaginada.h"

#include "core/RotinasBanco.h"
#include "core/utils/Caracteres.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Sorvel.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Taquen.h"

#include <memory>

namespace print_layouts {

namespace {

using platform::db::TQuery;

// The line count before a page break and the cutting of the text both use this length; change it
// in one place only, or the lines reserved no longer match those printed.
constexpr std::size_t kObservacao = 130;

std::string campo(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsString(); }
double numero(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsFloat(); }

void impF(TRDprint& rd, const TPosEstilo& p, std::string_view texto) {
  if (p.linha > 0) rd.ImpF(p.linha, p.coluna, texto, p.estilos);
}

/// The company of the invoice; a failing pre-query gives the notice and company 0.
double empresa(double sequencial, std::string_view tag) {
  try {
    return EmpresaDaNota(sequencial, tag);
  } catch (const platform::EAbort&) {
    // Must stand before the general handler, so that a silent abort reaches the caller without the
    // notice.
    throw;
  } catch (const std::exception&) {
    platform::vcl::Application->MessageBox("Nota Fiscal não encontrada para impressão.", ".:: Advertência ::.",
                                           platform::vcl::MB_OK | platform::vcl::MB_ICONWARNING);
    // 0 matches neither dispatched company, so after the notice the caller goes on with its own
    // map.
    return 0;
  }
}

/// The item query's fields, looked up once for all its rows.
struct CamposItem {
  // The query must be open by now; the references are kept across Next and read again for each
  // row.
  explicit CamposItem(const TQuery& i)
      : codigo(i.FieldByName("CODIGO_MATERIAL")),
        descricao(i.FieldByName("DESCRICAO")),
        unidade(i.FieldByName("UNIDADE_ENTRADA")),
        quantidade(i.FieldByName("QUANTIDADE_UND")),
        unitario(i.FieldByName("VALOR_UNITARIO")),
        total(i.FieldByName("VALOR_TOTAL")),
        icms(i.FieldByName("ALIQUOTA_ICMS")),
        qtdItens(i.FieldByName("QTD_ITENS")) {}
  platform::db::TField &codigo, &descricao, &unidade, &quantidade, &unitario, &total, &icms, &qtdItens;
};

// Composes the pages of one invoice row. It is built anew for each row, since its const texts are
// read in the constructor, and the component, query and map it refers to must outlive it.
struct Pagina {
  Pagina(TRDprint& rd, const TQuery& q, const TMapaPaginado& m)
      : rd(rd),
        q(q),
        m(m),
        formulario(NumeroFormulario(numero(q, "NOTA_ENTRADA"))),
        naturezaNome(Trecho(campo(q, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40)),
        naturezaCodigo(campo(q, "CODIGO_NATUREZA_OPERACAO")),
        parte(TextosParte(q, m.parte)) {}

  TRDprint& rd;
  const TQuery& q;
  const TMapaPaginado& m;
  // the head's texts, read once for every page of the invoice
  const std::string formulario, naturezaNome, naturezaCodigo;
  const TTextosParte parte;
  // The line last used: callers raise it before they print, so the first item lands one below
  // primeiraLinha.
  int linha = 0;
  int naPagina = 0;

  void cabecalho() {
    Imp(rd, m.xx, "XX");
    impF(rd, m.formulario, formulario);
    impF(rd, m.formularioRodape, formulario);
    impF(rd, m.naturezaNome, naturezaNome);
    Imp(rd, m.naturezaCodigo, naturezaCodigo);
    ImprimeParte(rd, parte, m.parte);
    linha = m.primeiraLinha;
    naPagina = 0;
  }

  void quebra(double subtotal) {
    const std::string valor = platform::FormatFloat("##,###,##0.00", subtotal);
    rd.Imp(linha, m.colunaTransporte, "A TRANSPORTAR....           " + valor);
    for (const TAsterisco& a : m.asteriscos) rd.Imp(a.linha, a.coluna, a.texto);
    rd.Novapagina();
    cabecalho();
    ++linha;
    rd.Imp(linha, m.colunaTransporte, "DE TRANSPORTE....           " + valor);
    // Counts the carried line and the waiting item; it must follow cabecalho, which sets the count
    // to 0.
    naPagina = 2;
    ++linha;
  }

  void item(const CamposItem& i) {
    rd.Imp(linha, m.itemCodigo, i.codigo.AsString());
    rd.Imp(linha, m.itemDescricao, Trecho(i.descricao.AsString(), 1, 40));
    rd.Imp(linha, m.itemUnidade, i.unidade.AsString());
    ValoresItem(rd, i.quantidade, i.unitario, i.total, linha, m.itemQuantidade, m.itemUnitario, m.itemTotal);
    if (const double a = i.icms.AsFloat(); a > 0) rd.Imp(linha, m.itemAliquota, Aliquota(a));
  }

  void ultimaPagina() {
    ImprimeTotais(rd, q, m.totaisLinha1, m.totaisColunas1, m.totaisLinha2, m.totaisColunas2);
    ImprimeTransporte(rd, q, m.transporte);
    Imp(rd, m.numeroSimples, formulario);
    Imp(rd, m.rodapeCliente, Trecho("Cliente: " + campo(q, "RAZAO_SOCIAL_FORNECEDOR"), 1, 60));
    Imp(rd, m.rodapeValor, "Valor Total: " + Dinheiro(numero(q, "VALOR_TOTAL")));
  }
};

}  // namespace

void ImprimePaginado(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota,
                     const TMapaPaginado& m) {
  if (!RDprint) throw platform::Exception("Componente de impressão não informado.");
  TRDprint& rd = *RDprint;
  const double codigoEmpresa = empresa(SequencialNota, m.tag);
  // Abort leaves by exception, so a dispatched invoice never reaches the query and job opened
  // below.
  if (m.despachaPlantas && codigoEmpresa == 4) {
    imprime_nota_entrada_zentaro_taquen(Owner, RDprint, SequencialNota);
    platform::Abort();
  }
  if (m.despachaPlantas && codigoEmpresa == 5) {
    imprime_nota_entrada_zentaro_sorvel(Owner, RDprint, SequencialNota);
    platform::Abort();
  }

  std::unique_ptr<TQuery> cabecalho = AbreConsulta(Owner, SqlComum(m.tag), SequencialNota);
  AplicaGeometria(rd, m.geometria);
  rd.Abrir();
  // Declared right after Abrir, so that its scope covers whatever throws while the pages are
  // composed.
  TCancelaImpressao cancela(rd);
  std::vector<double> impressas;
  for (bool primeira = true; !cabecalho->Eof(); cabecalho->Next(), primeira = false) {
    if (!primeira) rd.Novapagina();
    const TQuery& q = *cabecalho;
    Pagina p{rd, q, m};
    p.cabecalho();
    const std::string observacoes = core::UneLinhas(campo(q, "OBSERVACOES"));
    // Rounds up: 0 characters give 0 lines, 130 give 1 and 131 give 2.
    const int linhasObservacao = int((core::ComprimentoTexto(observacoes) + kObservacao - 1) / kObservacao);
    std::unique_ptr<TQuery> itens = AbreConsulta(Owner, SqlItens(m.tag, true), SequencialNota);
    int indice = 0;
    double subtotal = 0;
    const CamposItem i(*itens);
    for (; !itens->Eof(); itens->Next()) {
      ++p.linha;
      ++indice;
      ++p.naPagina;
      const bool ultimo = i.qtdItens.AsFloat() == indice;
      // The last item moves to the new page together with its observations. With capacity 32 and
      // two observation lines, a last item counted 30th on its page stays (32), while one counted
      // 31st breaks (33).
      if (p.naPagina > m.capacidade || (ultimo && p.naPagina + linhasObservacao > m.capacidade)) p.quebra(subtotal);
      p.item(i);
      // Added after the possible break, so a carried subtotal leaves out the item that opens the
      // next page.
      subtotal += i.total.AsFloat();
    }
    // after the last item (none: no observations)
    for (std::string resto = indice > 0 ? observacoes : std::string(); !platform::Trim(resto).empty();
         resto = Trecho(resto, kObservacao + 1, core::ComprimentoTexto(resto))) {
      ++p.linha;
      // A text of 300 characters prints as 130, 130 and 40; a rest of blanks alone ends the loop
      // without a line.
      rd.Imp(p.linha, m.obsColuna, Trecho(resto, 1, kObservacao));
    }
    p.ultimaPagina();
    impressas.push_back(numero(q, "SEQUENCIAL_NOTA_ENTRADA"));
  }

  // The final part: on an empty job (no invoice) Fechar sends nothing.
  if (rd.Tag() == 0) {
    const bool ok = rd.Setup();
    // Set before the answer is checked, so a cancelled dialog also counts as shown and the next
    // print skips it.
    rd.SetTag(1);
    if (!ok) return;  // cancelled: the job with it, nothing marked
  }
  if (!rd.Fechar()) return;
  // Keys are marked one at a time: an error at one leaves the earlier marks made and the later
  // ones untried.
  for (double nota : impressas) MarcaImpressa(nota, m.tag);
}

}  // namespace print_layouts
