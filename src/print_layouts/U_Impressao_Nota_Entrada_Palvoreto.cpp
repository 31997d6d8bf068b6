// U_Impressao_Nota_Entrada_Palvoreto.cpp - the Palvoreto layout (166 x 66 at
// 6 lpi, 12 cpi, spooler on, untagged statements): the customer and carrier
// of the list row, the invoice numbered and its number not printed.
//
//   line  2..14  header on every page
//   line 22..35  items, 14 a page; a continuation page opens with
//                "DE TRANSPORTE" on 23 (when the running total is not 0)
//                and holds 13 more from 24
//   next line    "A TRANSPORTAR" of a closed page, then the asterisk fill
//   after items  the observation lines, one a line at column 20
//   line 42..51  totals and carrier on the last page
//
// A page closes after its 14th item (13 after a carried-forward line) while
// items remain, so no item leaves the item area; the observations start on
// the line after the last item.
#include "print_layouts/U_Impressao_Nota_Entrada_Palvoreto.h"

#include "core/RotinasBanco.h"
#include "core/utils/Texto.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "print_layouts/ImpressaoNotaEntrada.h"
#include "print_layouts/NumeraNotaEntrada.h"

#include <optional>

namespace print_layouts {

namespace {

using platform::db::TQuery;
using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

// Header query, one row for the invoice key. The customer is not joined to the invoice: it comes
// only from :CODIGO_CLIENTE. The carrier is the invoice's own and :TRANSPORTADORA counts only when
// the invoice has none. Both are inner conditions, so a missing customer or carrier leaves no row
// at all, while the outer join on NATUREZA_OPERACAO keeps the row and just leaves the name null.
// For a customer with UF 'EX' the state registration, CEP and UF come back empty, and TIPO_FRETE
// is the constant '2'.
std::string sqlCabecalho() {
  return "SELECT NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA,\n NOTA_ENTRADA.NOTA_ENTRADA,\n"
         " NOTA_ENTRADA.CODIGO_FORNECEDOR,\n NOTA_ENTRADA.CODIGO_EMPRESA,\n NOTA_ENTRADA.ESPECIE,\n"
         " NOTA_ENTRADA.SERIE,\n NOTA_ENTRADA.DATA_ENTRADA,\n NOTA_ENTRADA.DATA_EMISSAO,\n"
         " NOTA_ENTRADA.TOTAL_PRODUTOS,\n NOTA_ENTRADA.VALOR_TOTAL,\n NOTA_ENTRADA.OBSERVACOES observacoes_corpo,\n"
         " NOTA_ENTRADA.DESCONTOS DESCONTO,\n NOTA_ENTRADA.FRETE,\n NOTA_ENTRADA.DESPESAS_ACESSORIAS,\n"
         " NOTA_ENTRADA.USO_INTERNO,\n"
         " DECODE(TRANSPORTADORA.RAZAO_SOCIAL,NULL,'O Mesmo', TRANSPORTADORA.RAZAO_SOCIAL) RAZAO_SOCIAL_TRANSPORTADORA,\n"
         " TRANSPORTADORA.UF UF_TRANSPORTADORA,\n TRANSPORTADORA.CGC CGC_TRANSPORTADORA,\n"
         " TRANSPORTADORA.ENDERECO ||' '||TRANSPORTADORA.NUMERO ENDERECO_TRANSPORTADORA,\n"
         " TRANSPORTADORA.BAIRRO BAIRRO_TRANSPORTADORA,\n TRANSPORTADORA.CIDADE CIDADE_TRANSPORTADORA,\n"
         " TRANSPORTADORA.INSCRICAO_ESTADUAL INSCRICAO_ESTADUAL_TRANSP,\n"
         " (select sum(quantidade_und) from talvo_mat.item_entrada where sequencial_nota_entrada = "
         "nota_entrada.sequencial_nota_entrada ) QUANTIDADE_VOLUMES,\n"
         " NOTA_ENTRADA.ESPECIE_VOLUMES,\n NOTA_ENTRADA.SITUACAO,\n '2' TIPO_FRETE,\n"
         " NOTA_ENTRADA.SEQUENCIAL_LANCAMENTO,\n NOTA_ENTRADA.PESO_BRUTO,\n NOTA_ENTRADA.PESO_LIQUIDO,\n"
         " CLIENTE.CODIGO_CLIENTE,\n CLIENTE.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE,\n CLIENTE.NOME_FANTAZIA,\n"
         " CLIENTE.ENDERECO ||' '||CLIENTE.NUMERO ENDERECO_CLIENTE,\n CLIENTE.BAIRRO BAIRRO_CLIENTE,\n"
         " DECODE(CLIENTE.UF,'EX','',CLIENTE.INSCRICAO_ESTADUAL) INSCRICAO_ESTADUAL_CLIENTE,\n"
         " CLIENTE.CIDADE CIDADE_CLIENTE,\n DECODE(CLIENTE.UF,'EX','',CLIENTE.CEP) CEP_CLIENTE,\n"
         " DECODE(CLIENTE.UF,'EX','',CLIENTE.UF) UF_CLIENTE,\n CLIENTE.CGC CGC_CLIENTE,\n"
         " CLIENTE.FONE FONE_CLIENTE,\n CLIENTE.FAX FAX_CLIENTE,\n CLIENTE.TIPO_PESSOA,\n"
         " NOTA_ENTRADA.OBSERVACOES OBSERVACAO_NOTA,\n"
         " TALVO_MAT.F_NATUREZA_OPERACAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) CODIGO_NATUREZA_OPERACAO,\n"
         " NATUREZA_OPERACAO.NOME DESCRICAO_NATUREZA_OPERACAO,\n"
         " TALVO_MAT.F_ALIQUOTA_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) ALIQUOTA_ICMS,\n"
         " TALVO_MAT.F_BASE_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) BASE_ICMS,\n"
         " TALVO_MAT.F_VALOR_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) IMPOSTO_ICMS,\n"
         " TALVO_MAT.F_VALOR_IPI(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) VALOR_TOTAL_IPI\n"
         "FROM TALVO_MAT.NOTA_ENTRADA,\nTALVO_FIN.CLIENTE,\nTALVO_MAT.NATUREZA_OPERACAO,\nTALVO_VEN.TRANSPORTADORA\n"
         "WHERE CLIENTE.CODIGO_CLIENTE =  :CODIGO_CLIENTE\n"
         "AND NATUREZA_OPERACAO.CODIGO_NATUREZA_OPERACAO(+) = "
         "TALVO_MAT.NATUREZA_DEVOLUCAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA)\n"
         "AND NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
         "AND ( (NOTA_ENTRADA.SEQUENCIAL_TRANSPORTADORA = TRANSPORTADORA.SEQUENCIAL_TRANSPORTADORA) OR\n"
         "( (NOTA_ENTRADA.SEQUENCIAL_TRANSPORTADORA IS NULL) and (TRANSPORTADORA.SEQUENCIAL_TRANSPORTADORA = "
         ":TRANSPORTADORA) )\n)\n";
}

// The outer joins keep an item on the page when its material has no fiscal classification or :UF
// finds no state, as with the empty UF the header query gives for 'EX'. ORDER BY M.NOME sets the
// printing order, and so which items fall on which page. The aliases are the field names item()
// reads.
std::string sqlItens() {
  return "SELECT I.QUANTIDADE_UND,\nI.UNIDADE_ENTRADA,\nI.VALOR_UNITARIO_ITEM VALOR_UNITARIO,\nI.VALOR_TOTAL,\n"
         "M.CODIGO_MATERIAL,\nM.NOME,\nC.CODIGO_NCM,\nI.CODIGO_SITUACAO_TRIBUTARIA,\n0 DESCONTO,\nI.ICMS ALIQUOTA_ICMS\n"
         "FROM TALVO_MAT.ITEM_ENTRADA I,\nTALVO_MAT.MATERIAL M,\nTALVO_MAT.ESTADO ES,\nTALVO_FIS.CLASSIFICACAO_FISCAL C\n"
         "WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\nAND I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
         "AND ES.UF (+) = :UF\nAND C.ID_CLASSIFICACAO_FISCAL (+) = M.ID_CLASSIFICACAO_FISCAL\nORDER BY M.NOME\n";
}

std::string texto(const TQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }
double numero(const TQuery& q, const char* campo) { return q.FieldByName(campo).AsFloat(); }

// Called for the first page and again after each page break, from the same header row, so it must
// stay free of anything that changes from page to page.
void cabecalho(TRDprint& rd, const TQuery& q) {
  rd.Imp(2, 75, "XX");
  // Cut to 25 characters the name ends at column 25, clear of the operation code at 33.
  rd.Imp(7, 1, Trecho(texto(q, "DESCRICAO_NATUREZA_OPERACAO"), 1, 25));
  rd.Imp(7, 33, texto(q, "CODIGO_NATUREZA_OPERACAO"));
  rd.Imp(10, 2, texto(q, "RAZAO_SOCIAL_CLIENTE"));
  rd.Imp(10, 63, texto(q, "CGC_CLIENTE"));
  rd.Imp(10, 86, texto(q, "DATA_EMISSAO"));
  rd.Imp(12, 2, texto(q, "ENDERECO_CLIENTE"));
  rd.Imp(12, 48, texto(q, "BAIRRO_CLIENTE"));
  rd.Imp(12, 73, texto(q, "CEP_CLIENTE"));
  // Ten characters are the length of a full date, so a time of day after it is not printed.
  rd.Imp(12, 86, Trecho(texto(q, "DATA_ENTRADA"), 1, 10));
  rd.Imp(14, 2, texto(q, "CIDADE_CLIENTE"));
  rd.Imp(14, 45, texto(q, "FONE_CLIENTE"));
  rd.Imp(14, 59, texto(q, "UF_CLIENTE"));
  rd.Imp(14, 63, texto(q, "INSCRICAO_ESTADUAL_CLIENTE"));
}

// Prints one item on line l only; the caller owns the line counter and the running total. The
// name, cut to 35 characters from column 7, ends at 41, before the tax situation at 48.
void item(TRDprint& rd, const TQuery& i, int l) {
  rd.Imp(l, 1, core::AlinhaDireita(texto(i, "CODIGO_MATERIAL"), 5));
  rd.Imp(l, 7, Trecho(texto(i, "NOME"), 1, 35));
  rd.Imp(l, 48, texto(i, "CODIGO_SITUACAO_TRIBUTARIA"));
  rd.Imp(l, 52, texto(i, "UNIDADE_ENTRADA"));
  rd.Imp(l, 55, Alinhado("00#.###", numero(i, "QUANTIDADE_UND"), 6));
  rd.Imp(l, 65, Alinhado(",##0.0000", numero(i, "VALOR_UNITARIO"), 10));
  rd.Imp(l, 79, Alinhado(",##0.00", numero(i, "VALOR_TOTAL"), 11));
  rd.Imp(l, 91, Alinhado("0%", numero(i, "ALIQUOTA_ICMS"), 6));
}

void asteriscos(TRDprint& rd) {
  for (int l : {42, 44})
    for (int c : {8, 24, 50, 70, 82}) rd.Imp(l, c, "******");
  rd.Imp(47, 4, std::string(16, '*'));
  rd.Imp(47, 58, "***");
  rd.Imp(47, 60, std::string(8, '*'));
  rd.Imp(47, 75, "***");
  rd.Imp(49, 4, std::string(16, '*'));
  rd.Imp(49, 48, std::string(16, '*'));
  rd.Imp(49, 71, "***");
  rd.Imp(49, 75, std::string(9, '*'));
  rd.Imp(51, 10, "***");
  rd.Imp(51, 20, "*****");
  rd.Imp(51, 72, "*******");
  rd.Imp(51, 85, "*******");
}

// Runs once per header row, after the last item and the observations. Its lines are fixed and do
// not follow the item counter.
void rodape(TRDprint& rd, const TQuery& q) {
  const char* kValor = "###,###,##0.00";
  rd.Imp(42, 8, Alinhado(kValor, numero(q, "BASE_ICMS"), 12));
  rd.Imp(42, 24, Alinhado(kValor, numero(q, "IMPOSTO_ICMS"), 11));
  rd.Imp(42, 50, "0,00");
  rd.Imp(42, 70, "0,00");
  rd.Imp(42, 80, Alinhado(kValor, numero(q, "TOTAL_PRODUTOS"), 16));
  rd.Imp(44, 8, Alinhado(kValor, numero(q, "FRETE"), 12));
  for (int c : {24, 50, 70}) rd.Imp(44, c, "0,00");
  rd.Imp(44, 80, Alinhado(kValor, numero(q, "VALOR_TOTAL"), 16));
  // Never blank for want of a name: the header query puts 'O Mesmo' where the carrier's name is
  // null.
  rd.Imp(47, 4, texto(q, "RAZAO_SOCIAL_TRANSPORTADORA"));
  rd.Imp(47, 58, texto(q, "TIPO_FRETE"));
  rd.Imp(47, 75, texto(q, "CGC_TRANSPORTADORA"));
  rd.Imp(49, 4, texto(q, "ENDERECO_TRANSPORTADORA"));
  rd.Imp(49, 48, texto(q, "CIDADE_TRANSPORTADORA"));
  rd.Imp(49, 71, texto(q, "UF_TRANSPORTADORA"));
  rd.Imp(49, 75, texto(q, "INSCRICAO_ESTADUAL_TRANSP"));
  rd.Imp(51, 10, texto(q, "QUANTIDADE_VOLUMES"));
  rd.Imp(51, 20, texto(q, "ESPECIE_VOLUMES"));
  rd.Imp(51, 72, Alinhado("#,##0.000", numero(q, "PESO_BRUTO"), 11));
  rd.Imp(51, 85, Alinhado("#,##0.000", numero(q, "PESO_LIQUIDO"), 11));
}

}  // namespace

void imprime_nota_entrada_palvoreto(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  if (!RDprint) throw platform::Exception("Componente de impressão não informado.");
  TRDprint& rd = *RDprint;
  platform::db::TDataSet* lista = ListaDoOwner(Owner);
  // Without a list, or with an empty one, both keys go into the query as 0 instead of reading a
  // field of no row.
  auto daLista = [&](const char* campo) { return lista && !lista->IsEmpty() ? lista->FieldByName(campo).AsFloat() : 0; };

  TQuery cab;
  cab.DatabaseName = "Data_Base";
  cab.SQL.SetText(sqlCabecalho());
  cab.ParamByName("CODIGO_CLIENTE").SetAsFloat(daLista("codigo_cliente"));
  cab.ParamByName("sequencial_nota_entrada").SetAsFloat(SequencialNota);
  cab.ParamByName("TRANSPORTADORA").SetAsFloat(daLista("sequencial_transportadora"));
  cab.Open();

  AplicaGeometria(rd, {166, 66, TQteLpp::Seis, TTamanhoFonte::S12cpp, true});
  rd.Abrir();
  TCancelaImpressao cancela(rd);
  // The dialog comes before NumeraNotaEntrada, so cancelling leaves the numbering untouched. The
  // header query is already open here, but its Eof is tested only after the dialog, which
  // therefore shows even when there is nothing to print.
  if (!rd.Setup()) platform::Abort();
  // No customer or carrier (or no invoice): nothing to print and nothing numbered.
  if (cab.Eof()) return;

  bool primeira = true;
  for (; !cab.Eof(); cab.Next()) {
    if (!primeira) rd.Novapagina();
    primeira = false;
    NumeraNotaEntrada(lista, cab, std::nullopt, {});
    TQuery itens;
    itens.DatabaseName = "Data_Base";
    itens.SQL.SetText(sqlItens());
    itens.ParamByName("sequencial_nota_entrada").SetAsFloat(SequencialNota);
    // Taken from the header row, so each row opens its own items query.
    itens.ParamByName("UF").SetAsString(texto(cab, "uf_cliente"));
    itens.Open();
    // Has to be the full number of items, not just those fetched so far, because the page break
    // below relies on it to know whether another item follows.
    int restantes = itens.RecordCount();

    cabecalho(rd, cab);
    // One less than the first item line, since the loop advances before it prints: the first item
    // lands on 22 and the 14th on 35.
    int linha = 21;
    int naPagina = 0;
    double total = 0;
    bool transportar = false;
    bool comTransporte = false;
    for (; !itens.Eof(); itens.Next()) {
      ++linha;
      --restantes;
      if (transportar && total != 0) {
        rd.Imp(linha, 1, "DE TRANSPORTE .....  " + platform::FormatFloat("###,###,##0.00", total));
        // Stays true for the rest of this header row, so later pages also close after 13 items.
        comTransporte = true;
        transportar = false;
        ++linha;
      }
      ++naPagina;
      item(rd, itens, linha);
      // Sums from the first item of the invoice, not of the page, so the amount carried out of one
      // page is the one that opens the next.
      total += numero(itens, "VALOR_TOTAL");
      // restantes was already lowered for this item, so above 0 means another one follows. With 14
      // items it is 0 at the 14th and the footer goes on the same page. With 30 items of nonzero
      // value, page one holds 14 and carries forward on 36, page two holds 13 on 24 to 36 and
      // carries on 37, and page three holds the last 3 on 24 to 26.
      if (naPagina == (comTransporte ? 13 : 14) && restantes > 0) {
        transportar = true;
        ++linha;
        rd.Imp(linha, 28, "A TRANSPORTAR....    " + platform::FormatFloat("##,###,##0.00", total));
        asteriscos(rd);
        rd.Novapagina();
        cabecalho(rd, cab);
        // The next pass advances to 23, which takes the carried amount and moves the item to 24,
        // or takes the item itself while the total is 0.
        linha = 22;
        naPagina = 0;
      }
    }
    // Goes on from the last item's line: after 14 items on a single page the first observation is
    // on 36, and the totals begin on 42.
    for (const std::string& l : LinhasDoTexto(texto(cab, "observacoes_corpo"))) rd.Imp(++linha, 20, l);
    rodape(rd, cab);
  }
  cab.Close();
  rd.Fechar();
}

}  // namespace print_layouts
