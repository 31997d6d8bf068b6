// DemoMde.cpp - the demo data set's documents addressed to company 1 by the
// tax authority (TALVO_FIS.MDE_CONSULTARETORNO), one in each state the
// "Importação XML" tab colours, none with an entry invoice yet:
//
//   id   kind  nnf   state                                     issued
//   11   NF-e  2001  pending (no manifest)                     today - 1
//   12   NF-e  2002  aware (event 2)                           today - 2
//   13   NF-e  2003  confirmed (event 1)                       today - 3
//   14   NF-e  2004  unaware (event 3)                         today - 4
//   15   NF-e  2005  aware, XML downloaded                     today - 5
//   16   NF-e  2006  cancelled at the tax authority            today - 6
//   17   NF-e  2007  a manifest but no awareness flag: pending today - 7
//   18   CT-e  2008  pending                                   today - 2
//   19   CT-e  2009  disagreement (event X), in a multi-CT-e   today - 3
//   20   CT-e  2010  denied at the tax authority               today - 8
//   21   NF-e  2011  pending, issued 40 days ago (outside a month's search)
#include "suite/DemoNotas.h"

#include "platform/Variant.h"
#include "platform/oracle/Session.h"

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::Session;

struct Documento {
  int id;
  const char* chave;
  const char* especie;
  int nnf;
  const char* situacao;
  const char* emitente;
  const char* nome;
  double valor;
  int dias;
  const char* evento;  ///< the manifest's event, nullptr for none
  const char* xml, *ciencia;
};

// clang-format off
constexpr Documento kDocumentos[] = {
    {11, "35240611222333000181550010000020011876543219", "NFE", 2001, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 5120.00, 1, nullptr, "N", "N"},
    {12, "35240611222333000181550010000020021876543216", "NFE", 2002, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 830.50, 2, "2", "N", "S"},
    {13, "35240644555666000122550010000020031876543216", "NFE", 2003, "AUTORIZADA", "44555666000122", "D'AVILA INSUMOS AGRICOLAS LTDA", 14900.00, 3, "1", "N", "S"},
    {14, "35240644555666000122550010000020041876543213", "NFE", 2004, "AUTORIZADA", "44555666000122", "D'AVILA INSUMOS AGRICOLAS LTDA", 75.00, 4, "3", "N", "S"},
    {15, "35240611222333000181550010000020051876543218", "NFE", 2005, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 2300.00, 5, "2", "S", "S"},
    {16, "35240644555666000122550010000020061876543218", "NFE", 2006, "CANCELADA", "44555666000122", "D'AVILA INSUMOS AGRICOLAS LTDA", 410.00, 6, nullptr, "N", "N"},
    {17, "35240611222333000181550010000020071876543212", "NFE", 2007, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 99.90, 7, "2", "N", "N"},
    {18, "35240677888999000105570010000020081876543219", "CTE", 2008, "AUTORIZADA", "77888999000105", "TRANSPORTES RAPIDO SUL LTDA", 620.00, 2, nullptr, "N", "N"},
    {19, "35240677888999000105570010000020091876543216", "CTE", 2009, "AUTORIZADA", "77888999000105", "TRANSPORTES RAPIDO SUL LTDA", 580.00, 3, "X", "N", "S"},
    {20, "35240677888999000105570010000020101876543217", "CTE", 2010, "DENEGADA", "77888999000105", "TRANSPORTES RAPIDO SUL LTDA", 300.00, 8, nullptr, "N", "N"},
    {21, "35240611222333000181550010000020111876543215", "NFE", 2011, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 1000.00, 40, nullptr, "N", "N"},
};
// clang-format on

}  // namespace

void LoadDemoManifestos(Session& s) {
  for (const Documento& d : kDocumentos) {
    Binds b{{"id", Variant(d.id)},        {"chave", Variant(d.chave)},       {"especie", Variant(d.especie)},
            {"nnf", Variant(d.nnf)},      {"situacao", Variant(d.situacao)}, {"emitente", Variant(d.emitente)},
            {"nome", Variant(d.nome)},    {"valor", Variant(d.valor)},       {"dias", Variant(d.dias)},
            {"xml", Variant(d.xml)},      {"ciencia", Variant(d.ciencia)}};
    s.Execute("INSERT INTO TALVO_FIS.MDE_CONSULTARETORNO (ID_MDECONSULTARETORNO, CODIGO_EMPRESA, CHAVE, SERIE, "
              "NNF, HANDLE, SITUACAO_NFE, CNPJ_EMITENTE, NOME_EMITENTE, VALOR_TOTAL, DHEMI, DATA_AUTORIZACAO, "
              "DOC_DESTINATARIO, NOME_DESTINATARIO, TIPO_CONSULTA, XML_DOWNLOAD, XML_EXPORTADO, "
              "ARQUIVO_XML_INVALIDO, CIENCIAOPERACAO_CONFIRMADA) VALUES (:id, 1, :chave, '1', :nnf, "
              "'H' || :id, :situacao, :emitente, :nome, :valor, TRUNC(SYSDATE) - :dias + 10 / 24, "
              "TRUNC(SYSDATE) - :dias + 11 / 24, '12345678000195', 'Empresa Demonstração Ltda', :especie, "
              ":xml, :xml, 'N', :ciencia)",
              b);
    Binds h{{"id", Variant(d.id)}, {"chave", Variant(d.chave)}, {"evento", Variant(d.evento ? d.evento : "")},
            {"dias", Variant(d.dias)}};
    if (d.evento)
      s.Execute("INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, "
                "DATA_EVENTO, USUARIO, JUSTIFICATIVA, WEBSERVICE_RETORNO) VALUES (100 + :id, :chave, :evento, "
                "TRUNC(SYSDATE) - :dias + 12 / 24, 'DEMO', NULL, "
                "'135|Evento registrado e vinculado a NF-e|AUTORIZADA|')",
                h);
    Binds x{{"chave", Variant(d.chave)}};
    if (*d.xml == 'S')
      s.Execute("INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML) VALUES (:chave, "
                ":chave || '.zip', '<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>')",
                x);
  }
  Binds multi{{"chave", Variant(kDocumentos[8].chave)}};
  s.Execute("INSERT INTO TALVO_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, CTE_CHAVE_ACESSO, CTE_FINALIZADO) "
            "VALUES (1, :chave, 0)",
            multi);
}

}  // namespace suite
