// ImpressaoClienteTransportadora.cpp - the Brenhold and Vaskerel frame (ImpressaoClienteTransportadora.h).
#include "print_layouts/ImpressaoClienteTransportadora.h"

#include "core/utils/Caracteres.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "print_layouts/NumeraNotaEntrada.h"

namespace print_layouts {

namespace {

using platform::db::TQuery;

// Prints one entry invoice on a single page at the positions a map gives, with the customer and
// the carrier taken from the list row. A header query supplies the one-off fields, a second query
// the items; a line counter runs through the items and on into the observations, and totals and
// carrier go to fixed places. The capacity test comes before the totals, and the marking comes
// last, after the page was closed successfully. This tag goes into the marking statement; the two
// SELECT texts carry the same tag written out.
constexpr const char* kTag = "PRG #7653";

std::string campo(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsString(); }
double numero(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsFloat(); }

// The customer is picked by its own parameter and is not joined to the invoice, so both keys must
// match for a row to come back. The invoice's own carrier wins; the :TRANSPORTADORA parameter
// counts just where the invoice has none. With neither, no row results. The outer join keeps an
// invoice whose operation nature is not found, and a customer with UF 'EX' gets blank
// registration, CEP and UF.
std::string sqlCabecalho() {
  return "SELECT /*PRG #7653*/ NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA,\n NOTA_ENTRADA.NOTA_ENTRADA,\n"
         " NOTA_ENTRADA.DATA_EMISSAO,\n NOTA_ENTRADA.DATA_ENTRADA,\n NOTA_ENTRADA.TOTAL_PRODUTOS,\n"
         " NOTA_ENTRADA.VALOR_TOTAL,\n NOTA_ENTRADA.FRETE,\n NOTA_ENTRADA.ESPECIE_VOLUMES,\n"
         " NOTA_ENTRADA.PESO_BRUTO,\n NOTA_ENTRADA.PESO_LIQUIDO,\n NOTA_ENTRADA.OBSERVACOES observacoes_corpo,\n"
         " DECODE(TRANSPORTADORA.RAZAO_SOCIAL,NULL,'O Mesmo', TRANSPORTADORA.RAZAO_SOCIAL) RAZAO_SOCIAL_TRANSPORTADORA,\n"
         " TRANSPORTADORA.CGC CGC_TRANSPORTADORA,\n TRANSPORTADORA.INSCRICAO_ESTADUAL IE_TRANSPORTADORA,\n"
         " TRANSPORTADORA.ENDERECO ||' '||TRANSPORTADORA.NUMERO ENDERECO_TRANSPORTADORA,\n"
         " TRANSPORTADORA.CIDADE CIDADE_TRANSPORTADORA,\n TRANSPORTADORA.UF UF_TRANSPORTADORA,\n"
         " '2' TIPO_FRETE,\n"
         " (select sum(quantidade_und) from talvo_mat.item_entrada where sequencial_nota_entrada = "
         "nota_entrada.sequencial_nota_entrada ) QUANTIDADE_VOLUMES,\n"
         " CLIENTE.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE,\n CLIENTE.ENDERECO ||' '||CLIENTE.NUMERO ENDERECO_CLIENTE,\n"
         " CLIENTE.BAIRRO BAIRRO_CLIENTE,\n CLIENTE.CIDADE CIDADE_CLIENTE,\n CLIENTE.CGC CGC_CLIENTE,\n"
         " CLIENTE.FONE FONE_CLIENTE,\n DECODE(CLIENTE.UF,'EX','',CLIENTE.INSCRICAO_ESTADUAL) IE_CLIENTE,\n"
         " DECODE(CLIENTE.UF,'EX','',CLIENTE.CEP) CEP_CLIENTE,\n DECODE(CLIENTE.UF,'EX','',CLIENTE.UF) UF_CLIENTE,\n"
         " TALVO_MAT.F_NATUREZA_OPERACAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) CODIGO_NATUREZA_OPERACAO,\n"
         " NATUREZA_OPERACAO.NOME DESCRICAO_NATUREZA_OPERACAO,\n"
         " TALVO_MAT.F_BASE_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) BASE_ICMS,\n"
         " TALVO_MAT.F_VALOR_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) VALOR_ICMS,\n"
         " TALVO_MAT.F_VALOR_IPI(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) VALOR_IPI\n"
         " FROM TALVO_MAT.NOTA_ENTRADA,\n TALVO_FIN.CLIENTE,\n TALVO_MAT.NATUREZA_OPERACAO,\n TALVO_VEN.TRANSPORTADORA\n"
         " WHERE CLIENTE.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
         " AND NATUREZA_OPERACAO.CODIGO_NATUREZA_OPERACAO(+) = "
         "TALVO_MAT.NATUREZA_DEVOLUCAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA)\n"
         " AND NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
         " AND ( (NOTA_ENTRADA.SEQUENCIAL_TRANSPORTADORA = TRANSPORTADORA.SEQUENCIAL_TRANSPORTADORA) OR\n"
         "( (NOTA_ENTRADA.SEQUENCIAL_TRANSPORTADORA IS NULL) and (TRANSPORTADORA.SEQUENCIAL_TRANSPORTADORA = "
         ":TRANSPORTADORA) )\n)\n";
}

// The classification through the material's product. A material of several products gives its
// first classification: an outer join on the product would print the item once per product.
std::string sqlItens() {
  // The item's own details replace the material name in DESCRICAO, but the order still follows the
  // material name, so printed descriptions may look unsorted.
  return "SELECT /*PRG #7653*/ I.QUANTIDADE_UND,\n I.UNIDADE_ENTRADA,\n I.VALOR_UNITARIO_ITEM VALOR_UNITARIO,\n"
         " I.VALOR_TOTAL,\n M.CODIGO_MATERIAL,\n DECODE(I.DETALHES,NULL,M.NOME,I.DETALHES) DESCRICAO,\n"
         " I.CODIGO_SITUACAO_TRIBUTARIA,\n I.ICMS ALIQUOTA_ICMS,\n"
         " (SELECT MIN(C.CODIGO_CLASSIFICACAO) FROM TALVO_VEN.PRODUTO P, TALVO_FIS.CLASSIFICACAO_FISCAL C\n"
         "   WHERE P.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
         "     AND C.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL) CODIGO_CLASSIFICACAO\n"
         " FROM TALVO_MAT.ITEM_ENTRADA I,\n TALVO_MAT.MATERIAL M\n WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
         " AND I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n ORDER BY M.NOME\n";
}

// The styled counterpart of Imp, with the same convention: a position whose line is 0 is skipped,
// which is how a map switches a field off.
void impF(TRDprint& rd, const TPosEstilo& p, std::string_view texto) {
  if (p.linha > 0) rd.ImpF(p.linha, p.coluna, texto, p.estilos);
}

}  // namespace

// Measures in characters, not bytes, so accented text lines up too. With n = 5, "123" becomes "
// 123" and "123456" comes back whole; comparing before subtracting keeps the unsigned difference
// from wrapping.
std::string PreencheEsquerda(std::string_view texto, std::size_t n) {
  const std::size_t tamanho = core::ComprimentoTexto(texto);
  return (tamanho < n ? std::string(n - tamanho, ' ') : std::string()) + std::string(texto);
}

// Needs a print component and throws without one, before touching anything. The early returns and
// the abort on too many items leave before the marking, so the invoice stays unmarked in those
// cases.
void ImprimeClienteTransportadora(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota,
                                  const TMapaClienteTransportadora& m) {
  if (!RDprint) throw platform::Exception("Componente de impressão não informado.");
  TRDprint& rd = *RDprint;
  // A scoped object: the caller's preview setting comes back on every way out, including the early
  // returns and exceptions.
  TPreviewDaChamada preview(rd);
  // The list row's customer and carrier; another owner has none and reads as an empty row.
  platform::db::TDataSet* lista = ListaDoOwner(Owner);
  // Without a list, or with an empty one, the key sent to the header query is 0.
  auto daLista = [&](const char* nome) { return lista && !lista->IsEmpty() ? lista->FieldByName(nome).AsFloat() : 0; };
  TQuery cab;
  cab.DatabaseName = "Data_Base";
  cab.SQL.SetText(sqlCabecalho());
  cab.ParamByName("sequencial_nota_entrada").SetAsFloat(SequencialNota);
  cab.ParamByName("CODIGO_CLIENTE").SetAsFloat(daLista("codigo_cliente"));
  cab.ParamByName("TRANSPORTADORA").SetAsFloat(daLista("sequencial_transportadora"));
  cab.Open();

  // The page size and font are set before the job is opened, the same order the single-page frame
  // keeps.
  AplicaGeometria(rd, m.geometria);
  rd.Abrir();
  // Declared right after the opening, so it covers each exit from here on, the return on an empty
  // header included.
  TCancelaImpressao cancela(rd);
  // No row means that the invoice, the customer or the carrier was not matched; nothing is printed
  // or marked.
  if (cab.Eof()) return;
  const TQuery& q = cab;
  // Formatted once for the head and the foot, so both show the same number: 1234 gives "001234".
  const std::string formulario = NumeroFormulario(numero(q, "NOTA_ENTRADA"));
  // A size of 0 in the map means the whole text, so 0 must not reach Trecho, which would return an
  // empty string.
  const auto corta = [](const std::string& t, std::size_t n) { return n ? Trecho(t, 1, n) : t; };

  Imp(rd, m.xx, "XX");
  impF(rd, m.formulario, formulario);
  impF(rd, m.naturezaNome, Trecho(campo(q, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40));
  impF(rd, m.naturezaCodigo, campo(q, "CODIGO_NATUREZA_OPERACAO"));
  impF(rd, m.nome, corta(campo(q, "RAZAO_SOCIAL_CLIENTE"), m.nomeTamanho));
  Imp(rd, m.documento, MascaraDocumento(campo(q, "CGC_CLIENTE")));
  Imp(rd, m.emissao, campo(q, "DATA_EMISSAO"));
  impF(rd, m.endereco, corta(campo(q, "ENDERECO_CLIENTE"), m.enderecoTamanho));
  Imp(rd, m.bairro, campo(q, "BAIRRO_CLIENTE"));
  Imp(rd, m.cep, campo(q, "CEP_CLIENTE"));
  Imp(rd, m.entrada, campo(q, "DATA_ENTRADA"));
  Imp(rd, m.cidade, campo(q, "CIDADE_CLIENTE"));
  impF(rd, m.fone, campo(q, "FONE_CLIENTE"));
  Imp(rd, m.uf, campo(q, "UF_CLIENTE"));
  Imp(rd, m.inscricao, campo(q, "IE_CLIENTE"));

  TQuery itens;
  itens.DatabaseName = "Data_Base";
  itens.SQL.SetText(sqlItens());
  itens.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(SequencialNota);
  itens.Open();
  // Starts one line early because the loop advances before printing. After it, linha is the last
  // item's line, or still the line before the first when there are no items.
  int linha = m.primeiraLinhaItem - 1;
  int contagem = 0;
  for (; !itens.Eof(); itens.Next()) {
    ++linha;
    ++contagem;
    // Captures linha by reference, so the fields of one item share the line just advanced to.
    auto item = [&](int coluna, std::string_view texto) { rd.ImpF(linha, coluna, texto, m.estiloItem); };
    item(m.itemCodigo, PreencheEsquerda(campo(itens, "CODIGO_MATERIAL"), 5));
    item(m.itemDescricao, Trecho(campo(itens, "DESCRICAO"), 1, 28));
    item(m.itemClassificacao, Trecho(campo(itens, "CODIGO_CLASSIFICACAO"), 1, 4));
    item(m.itemSituacao, campo(itens, "CODIGO_SITUACAO_TRIBUTARIA"));
    item(m.itemUnidade, campo(itens, "UNIDADE_ENTRADA"));
    // A value of 0 or below leaves its column blank. 1234.5 formats to 8 characters and so gets
    // two blanks in front to end at the tenth.
    if (numero(itens, "QUANTIDADE_UND") > 0)
      item(m.itemQuantidade, PreencheEsquerda(platform::FormatFloat("#,##0.00", numero(itens, "QUANTIDADE_UND")), 10));
    if (numero(itens, "VALOR_UNITARIO") > 0)
      item(m.itemUnitario, PreencheEsquerda(Dinheiro(numero(itens, "VALOR_UNITARIO")), 7));
    if (numero(itens, "VALOR_TOTAL") > 0)
      item(m.itemTotal, PreencheEsquerda(Dinheiro(numero(itens, "VALOR_TOTAL")), 10));
    // The rate prints without decimals, so 18 shows as "18".
    if (numero(itens, "ALIQUOTA_ICMS") > 0)
      item(m.itemAliquota, platform::FormatFloat("#0", numero(itens, "ALIQUOTA_ICMS")));
  }
  // Goes on from the last item's line, one printed line per line of text. These lines do not raise
  // contagem, so the limit below measures items alone.
  for (const std::string& l : LinhasDoTexto(campo(q, "observacoes_corpo"))) rd.Imp(++linha, m.obsColuna, l);
  // Exactly limiteItens items still pass. Beyond that the call leaves by an exception, so totals,
  // closing and marking do not run.
  if (contagem > m.limiteItens) ExcedeuItens(rd);

  Imp(rd, m.baseIcms, Dinheiro(numero(q, "BASE_ICMS")));
  Imp(rd, m.valorIcms, Dinheiro(numero(q, "VALOR_ICMS")));
  Imp(rd, m.totalProdutos, DinheiroR10(numero(q, "TOTAL_PRODUTOS")));
  Imp(rd, m.frete, Dinheiro(numero(q, "FRETE")));
  Imp(rd, m.zero, "0,00");
  Imp(rd, m.valorIpi, Dinheiro(numero(q, "VALOR_IPI")));
  Imp(rd, m.valorTotal, DinheiroR10(numero(q, "VALOR_TOTAL")));
  Imp(rd, m.transpNome, campo(q, "RAZAO_SOCIAL_TRANSPORTADORA"));
  Imp(rd, m.tipoFrete, campo(q, "TIPO_FRETE"));
  Imp(rd, m.transpDocumento, MascaraDocumento(campo(q, "CGC_TRANSPORTADORA")));
  Imp(rd, m.transpEndereco, campo(q, "ENDERECO_TRANSPORTADORA"));
  Imp(rd, m.transpCidade, campo(q, "CIDADE_TRANSPORTADORA"));
  Imp(rd, m.transpUf, campo(q, "UF_TRANSPORTADORA"));
  Imp(rd, m.transpInscricao, campo(q, "IE_TRANSPORTADORA"));
  Imp(rd, m.volumes, campo(q, "QUANTIDADE_VOLUMES"));
  Imp(rd, m.especie, campo(q, "ESPECIE_VOLUMES"));
  Imp(rd, m.pesoBruto, DinheiroR10(numero(q, "PESO_BRUTO")));
  Imp(rd, m.pesoLiquido, DinheiroR10(numero(q, "PESO_LIQUIDO")));
  impF(rd, m.formularioRodape, formulario);

  // The preview closed without printing sends nothing: nothing marked.
  if (!FechaPagina(rd)) return;
  // No number is passed, so the marking sets USO_INTERNO and leaves the invoice number as it is.
  MarcaImpressa(SequencialNota, kTag);
}

}  // namespace print_layouts
