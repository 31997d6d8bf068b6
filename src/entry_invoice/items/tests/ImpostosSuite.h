// ImpostosSuite.h - the item editor on the fixture invoice with its tax
// tables: situations ('000', '010' with ST, '040'), CFOPs 1102 ("DE"), 2102 ("FE") and 3102 ("EI") with
// their credit base 1 and type 2, the company's PIS/COFINS regime, and a
// header that carries the list's columns (states, nature, framing, freight,
// category and supplier names) as Cabecalho sets them.
#pragma once

#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "entry_invoice/items/tests/ItensSuite.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"

#include <functional>
#include <string>

namespace entry_invoice::teste {

class ImpostosSuite : public ItensSuite {
 protected:
  void SetUp() override {
    ItensSuite::SetUp();
    const char* const linhas[] = {
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('000', 'TRIBUTADA', 1, 0, 0, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('040', 'ISENTA', 2, 0, 0, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) VALUES ('010', 'COM ST', 1, 1, 0, 0)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, "
        "CODIGO_TIPO_TRIBUTACAO) VALUES ('00', 'ENTRADA COM CREDITO', 'E', 1)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, "
        "CODIGO_TIPO_TRIBUTACAO) VALUES ('49', 'OUTRAS ENTRADAS', 'E', 2)",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, "
        "CODIGO_TIPO_TRIBUTACAO, INCIDE_CUSTO_MEDIO, ALIQ_PIS_NAO_CUMULATIVO, ALIQ_PIS_CUMULATIVO, "
        "ALIQ_COFINS_NAO_CUMULATIVO, ALIQ_COFINS_CUMULATIVO, DEDUZ_ICMS_BASE_PIS) "
        "VALUES ('50', 'COM CREDITO', 'E', 1, 1, 1.65, 0.65, 7.6, 3, 1)",
        "INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
        "VALUES (1102, 'COMPRA DENTRO DO ESTADO', 'DE', 'E')",
        "INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
        "VALUES (2102, 'COMPRA FORA DO ESTADO', 'FE', 'E')",
        "INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
        "VALUES (3102, 'COMPRA DO EXTERIOR', 'EI', 'E')",
        "INSERT INTO TALVO_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (1, 'AQUISICAO')",
        "INSERT INTO TALVO_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (3, 'ENERGIA')",
        "INSERT INTO TALVO_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (2, 'ALIQUOTA BASICA')",
        "INSERT INTO TALVO_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (4, 'PRESUMIDO')",
        "INSERT INTO TALVO_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM) VALUES (7, '7318.15.00')",
        "UPDATE TALVO_MAT.MATERIAL SET ID_CLASSIFICACAO_FISCAL = 7, TIPO_MATERIAL = 'M'",
    };
    for (const char* l : linhas) Exec(l);
    for (int cfop : {1102, 2102, 3102}) {
      Exec("INSERT INTO TALVO_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (1, " +
           std::to_string(cfop) + ")");
      Exec("INSERT INTO TALVO_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (2, " +
           std::to_string(cfop) + ")");
    }
    Exec("INSERT INTO TALVO_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (3, 2102)");
    Exec("INSERT INTO TALVO_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (4, 2102)");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, FRETE = 0 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 100");
    Configuracao("CODIGO_PAIS_EMPRESA = 1058, INICIO_IMPOSTO_ENTRADA_AUTO = NULL");
    Cabecalho();
  }
  void TearDown() override {
    if (editor) editor->Free();
    ItensSuite::TearDown();
  }

  /// Sets columns of the configuration row ("COL = value, ..."), making the row when there is none.
  void Configuracao(const std::string& colunas) {
    if (Valor("SELECT COUNT(*) FROM TALVO.CONFIG_TALVO").AsInteger() == 0)
      Exec("INSERT INTO TALVO.CONFIG_TALVO (ATIVA_NOTA_ENTRADA_UNIFICADA) VALUES (1)");
    Exec("UPDATE TALVO.CONFIG_TALVO SET " + colunas);
  }
  /// The header as the list holds it, with these states, nature, framing and freight flag.
  void Cabecalho(const std::string& ufEmpresa = "PR", const std::string& ufFornecedor = "PR", int natureza = 1,
                 int enquadramento = 1, int frete = 0) {
    cabecalho.Close();
    cabecalho.SQL.Clear();
    cabecalho.SQL.Add("SELECT N.*, C.IMPORTACAO, C.EXIGE_OS_MNT_APLICACAO_DIRETA, C.CREDITO_CIAP,");
    cabecalho.SQL.Add("       C.DESCRICAO NOME_CATEGORIA, F.RAZAO_SOCIAL RAZAO_SOCIAL_FORNECEDOR,");
    cabecalho.SQL.Add("       '" + ufEmpresa + "' UF_EMPRESA, '" + ufFornecedor + "' UF_CLIENTE_FORNECEDOR,");
    cabecalho.SQL.Add("       " + std::to_string(natureza) + " NATUREZA_ESTABELECIMENTO, " +
                      std::to_string(enquadramento) + " ENQUADRAMENTO, " + std::to_string(frete) + " EH_FRETE,");
    cabecalho.SQL.Add("       55 CODIGO_PAIS, 0 CATEGORIA_NOTA_COMPLEMENTO");
    cabecalho.SQL.Add("  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C, TALVO_MAT.FORNECEDOR F");
    cabecalho.SQL.Add(" WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA (+) = N.SEQUENCIAL_CATEGORIA_ENTRADA");
    cabecalho.SQL.Add("   AND F.CODIGO_FORNECEDOR (+) = N.CODIGO_FORNECEDOR");
    cabecalho.SQL.Add("   AND N.SEQUENCIAL_NOTA_ENTRADA = 100");
    cabecalho.SetCachedUpdates(true);
    cabecalho.Open();
  }
  platform::db::TQuery& Q() { return itens->Q_Item_Entrada; }
  double N(const char* c) {
    const platform::Variant v = Q().FieldByName(c).Value();
    return v.IsClear() ? 0 : v.AsFloat();
  }
  std::string S(const char* c) { return Q().FieldByName(c).AsString(); }
  /// A new editor on the fixture's header and items.
  void NovoEditor() {
    if (editor) editor->Free();
    editor = platform::vcl::Create<TF_Nota_Entrada_Detalhe_Item_Novo>(platform::vcl::Application);
    editor->Nota.Cabecalho = &cabecalho;
    editor->LigaItens(*itens);
  }
  /// Item 1 stored with `extra` (", COL = value ..."), the editor entered on it and `acao`
  /// played in it; the window is closed without saving afterwards.
  /// Rows that hang off the session's item, stored once the item is (its keys want it first).
  virtual void ComItem() {}
  void Sessao(const std::string& extra, const std::function<void(platform::vcl::TCustomForm&)>& acao,
              platform::vcl::TScriptedDriver* script = nullptr) {
    Item(1, 9, 9, extra);
    ComItem();
    itens->Abre(100);
    ASSERT_TRUE(Q().Locate("SEQUENCIAL_ITEM_ENTRADA", platform::Variant(1)));
    NovoEditor();
    platform::vcl::TScriptedDriver proprio;
    platform::vcl::TScriptedDriver& s = script ? *script : proprio;
    if (!script)
      s.On("F_Nota_Entrada_Detalhe_Item_Novo", [&](platform::vcl::TCustomForm& f) {
        acao(f);
        Q().Cancel();
        f.Close();
      });
    editor->AlteraRegistro(Q());
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  /// The texts of the message dialogs shown so far, joined by " | ".
  static std::string Mensagens() {
    std::string r;
    for (const auto& t : platform::vcl::Transcript())
      if (t.kind == platform::vcl::DialogKind::MessageDlg) r += (r.empty() ? "" : " | ") + t.text;
    return r;
  }

  TF_Nota_Entrada_Detalhe_Item_Novo* editor = nullptr;
};

}  // namespace entry_invoice::teste
