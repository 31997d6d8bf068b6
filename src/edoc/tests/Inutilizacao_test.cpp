// Inutilizacao_test.cpp - voiding a range of numbers from the manager's
// "Inutiliza", as a clerk types it, against the fake manager: the checks of
// the range and the motive (15 characters accepted, 14 refused, last equal to
// first accepted); the form's fields in order with the year in two digits
// ("05"), the company's cookie; a reply with "|102|" stored with its
// protocol, replies without it, with "REJEICAO" or "EXCEPTION" refused and
// nothing stored; a failed write of the history leaving it as before; the
// NFS-e path and history; "Falta Desenvolver!" on the MDF-e tab. CT-e ranges
// of the company's own carrier entity (the default emitter) or of one typed
// by code or searched (F3): the fields in order with "arquivo" encoded twice, the emitter's
// CNPJ, the row stored with its company and emitter; no emitter refused.
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"

#include "edoc/dialogs/U_Inutilizacao_CTe.h"

#include "core/forms/U_PesquisaGlobal.h"
#include "edoc/U_eDoc.h"
#include "edoc/tests/ManifestoSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"

#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::Pedido;
using teste::Resposta;

constexpr const char* kPergunta = "Deseja realmente Inutilizar essa faixa de numeração?";
constexpr const char* kMotivo = "NUMERACAO PULADA";  // 16 characters

class Inutilizacao : public teste::ManifestoSuite {
 protected:
  void SetUp() override {
    ManifestoSuite::SetUp();
    platform::SetClock([] { return platform::EncodeDate(2005, 3, 15) + platform::EncodeTime(10, 30, 0, 0); });
    nota(101, 12, "A");
    fake.Roteiro([this](const Pedido& p) -> std::optional<Resposta> {
      if (p.caminho.find("/inutiliza") == std::string::npos) return std::nullopt;
      return Resposta{200, resposta};
    });
  }
  void TearDown() override {
    platform::SetClock({});
    ManifestoSuite::TearDown();
  }
  struct Faixa {
    std::string serie = "1", inicial = "10", final_ = "12", motivo = kMotivo;
    int operacao = 1;
  };
  /// The range `f` typed into the voiding dialog `d`, "&Inutilizar" clicked (write `falha` failing, what it
  /// raised in `erro`), the dialog closed.
  void preenche(TCustomForm& d, const Faixa& f) {
    UserType(d, "edtSerie", f.serie);
    UserType(d, "edtFaixaInicial", f.inicial);
    UserType(d, "edtFaixaFinal", f.final_);
    UserType(d, "DBEdit4", f.motivo);
    if (f.operacao == 0) static_cast<TComboBox*>(d.FindComponent("cmbOperacao"))->UserSelect(0);
    platform::db::FailNthWrite(falha);
    try {
      UserClick(d, "B_Grava");
    } catch (const std::exception& e) {
      erro = e.what();
    }
    platform::db::FailNthWrite(0);
    UserClick(d, "B_Sair");
  }
  /// "Inutiliza" clicked on the manifest and the range `f` voided; the dialogs after the question answered
  /// in order (the question itself with Yes).
  void inutiliza(const Faixa& f, const std::vector<std::pair<int, std::string>>& respostas) {
    std::vector<std::pair<int, std::string>> todas{{mrYes, kPergunta}};
    todas.insert(todas.end(), respostas.begin(), respostas.end());
    clica("btnInutiliza", todas,
          [&](TScriptedDriver& s) { s.On("F_Inutilizacao_eDoc", [&](TCustomForm& d) { preenche(d, f); }); });
  }
  std::string linhas() {
    return Coluna("SELECT SERIE || ',' || NUMERO_INICIAL || ',' || NUMERO_FINAL || ',' || MOTIVO || ',' || "
                  "CODIGO_EMPRESA || ',' || NUMERO_PROTOCOLO || ',' || INDICADOR_OPERACAO || ',' || USUARIO_CRIACAO "
                  "FROM TALVO_MAT.INUTILIZACAO_NFE ORDER BY ID_INUTILIZACAO_NFE");
  }
  /// The form's fields of the last voiding request, in order, decoded.
  std::vector<std::string> campos() {
    std::vector<std::string> r;
    const auto lista = pedidos("/inutiliza");
    if (lista.empty()) return r;
    const std::string& corpo = lista.back().corpo;
    std::size_t de = 0;
    while (de <= corpo.size()) {
      const std::size_t fim = std::min(corpo.find('&', de), corpo.size());
      r.push_back(decodifica(corpo.substr(de, fim - de)));
      de = fim + 1;
    }
    return r;
  }

  std::string resposta = "135050000012345|102|Inutilizacao de numero homologado, Faixa 10 a 12 inutilizada";
  int falha = 0;      ///< the write of the voiding that fails (0 none)
  std::string erro;  ///< what the voiding raised
};

TEST_F(Inutilizacao, FaixaInutilizadaCampoACampoEGuardadaComOProtocolo) {
  inutiliza({}, {{mrOk, " Faixa 10 a 12 inutilizada"}});
  const std::string cnpj = Valor("SELECT TALVO.SO_NUMERO(CGC) FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").AsString();
  EXPECT_EQ(campos(), (std::vector<std::string>{"Grupo=G1", "CNPJ=" + cnpj, "Ano=05", "Serie=1", "NFIni=10",
                                                "NFFin=12", "Justificativa=" + std::string(kMotivo)}));
  const auto lista = pedidos("/nfe/inutiliza");
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_NE(lista[0].Cabecalho("Cookie").find("cnpj=" + cnpj + "&grupo=G1&usuario=fiscal"), std::string::npos)
      << "the company's own credentials";
  EXPECT_EQ(linhas(), "1,10,12," + std::string(kMotivo) + ",1,135050000012345,1," +
                          Valor("SELECT USER FROM DUAL").AsString());
  EXPECT_EQ(TF_Inutilizacao_eDoc::Protocolo(), "135050000012345");
  EXPECT_EQ(TF_Inutilizacao_eDoc::Retorno(), " Faixa 10 a 12 inutilizada");

  // one number, an entry operation, a motive of exactly 15 characters
  Faixa uma;
  uma.inicial = uma.final_ = "20";
  uma.motivo = "NUMERO PULADO 1";
  uma.operacao = 0;
  inutiliza(uma, {{mrOk, "inutilizada"}});
  EXPECT_NE(linhas().find(";1,20,20,NUMERO PULADO 1,1,135050000012345,0,"), std::string::npos) << linhas();
}

TEST_F(Inutilizacao, ConferenciasDaFaixaNadaEnviado) {
  struct Caso {
    Faixa f;
    int tipo;
    const char* mensagem;
  };
  Faixa semInicial, semFinal, semSerie, invertida, curto;
  semInicial.inicial = "";
  semFinal.final_ = "";
  semSerie.serie = "";
  invertida.inicial = "13";
  curto.motivo = "NUMERO PULADO";  // 13 characters, then one more
  curto.motivo += "X";
  const Caso casos[] = {
      {semInicial, mrOk, "O Campo faixa inicial deve ser preenchido!"},
      {semFinal, mrOk, "O Campo faixa final deve ser preenchido!"},
      {semSerie, mrOk, "O Campo Série deve ser preenchido!"},
      {invertida, mrOk, "O campo faixa inicial não pode ser maior que o campo faixa final!"},
      {curto, mrOk, "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    inutiliza(c.f, {{c.tipo, c.mensagem}});
  }
  EXPECT_TRUE(pedidos("/inutiliza").empty());
  EXPECT_EQ(linhas(), "");
}

TEST_F(Inutilizacao, RespostasRecusadasNadaGuardado) {
  const std::pair<const char*, const char*> casos[] = {
      {"135050000012345|101|Inutilizacao, pendente, aguarde o retorno", " aguarde o retorno"},
      {"0|102|REJEICAO: Serie nao cadastrada, codigo 563, Faixa ja inutilizada", " Faixa ja inutilizada"},
      {"EXCEPTION|EspdManInutilizacaoException|Falha de comunicacao", "EXCEPTION|EspdManInutilizacaoException"},
  };
  for (const auto& [r, texto] : casos) {
    SCOPED_TRACE(r);
    resposta = r;
    inutiliza({}, {{mrOk, std::string("Problemas ao inutilizar faixa de numeração!\r") + texto}});
  }
  EXPECT_EQ(linhas(), "");
  // the history's write fails: nothing of it is left
  resposta = "135050000012345|102|Inutilizacao de numero homologado, Faixa inutilizada";
  for (falha = 1; falha <= 1; ++falha) {
    SCOPED_TRACE(falha);
    erro.clear();
    inutiliza({}, {});
    EXPECT_FALSE(erro.empty());
    EXPECT_EQ(linhas(), "");
  }
}

TEST_F(Inutilizacao, NFSeNoSeuCaminhoEHistoricoDaSuaSerie) {
  Exec("UPDATE TALVO_VEN.PARAMETROS SET SERIE_NFSE = 'E' WHERE CODIGO_EMPRESA = 1");
  for (const char* h : {"901, 'E', 1, 2, 'P1'", "902, '1', 3, 4, 'P2'", "903, 'E', 5, 6, NULL"})
    Exec(std::string("INSERT INTO TALVO_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
                     "NUMERO_FINAL, NUMERO_PROTOCOLO, CODIGO_EMPRESA, DATA_CRIACAO) VALUES (") +
         h + ", 1, SYSDATE)");
  notaNFSe("E");
  Faixa f;
  f.serie = "E";
  f.inicial = f.final_ = "7";
  std::string series;
  clica("btnInutiliza", {{mrYes, kPergunta}, {mrOk, "inutilizada"}},
        [&](TScriptedDriver& s) {
          s.On("F_Inutilizacao_eDoc", [&](TCustomForm& d) {
            platform::db::TQuery& h = *static_cast<TF_Inutilizacao_eDoc&>(d).Q_Historico;
            for (h.First(); !h.Eof(); h.Next()) series += h.FieldByName("SERIE").AsString() + ";";
            preenche(d, f);
          });
        },
        Lista::NFSe);
  EXPECT_EQ(erro, "");
  EXPECT_EQ(series, "E;") << "the NFS-e series with a protocol only";
  EXPECT_EQ(pedidos("/nfse/inutiliza").size(), 1u);
  EXPECT_TRUE(pedidos("/nfe/inutiliza").empty());
}

class InutilizacaoCTe : public Inutilizacao {
 protected:
  void SetUp() override {
    Inutilizacao::SetUp();
    // the company's own carrier (its CNPJ) and another one, both issuing CT-e
    for (auto [id, codigo, nome, cnpj] :
         {std::tuple{8000, 800, "TRANSPORTES PROPRIOS", "12.345.678/0001-95"},
          std::tuple{8001, 801, "TRANSPORTES PARCEIRO", "11.222.333/0001-81"}}) {
      Exec("INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) VALUES (:i, :c, :n, :j)",
           {{"i", Variant(id)}, {"c", Variant(codigo)}, {"n", Variant(nome)}, {"j", Variant(cnpj)}});
      Exec("INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE, "
           "GERAR_CONHECIMENTO_TRANSPORTE) VALUES (:i, :n, :i, 1)",
           {{"i", Variant(id)}, {"n", Variant(nome)}});
    }
    resposta = "135050000099999|102|Inutilizacao de numero homologado";
  }
  /// "Inutiliza" on the CT-e tab: `emitente` typed when given, the range and "&Inutilizar".
  void inutilizaCTe(const std::string& emitente, const std::vector<std::pair<int, std::string>>& respostas) {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_Inutilizacao_CTe", [&](TCustomForm& d) {
      auto& f = static_cast<TF_Inutilizacao_CTe&>(d);
      padrao = f.edtEmitente->Text() + "|" + f.lblEmitente->Caption();
      if (emitente == "F3") {
        // the search, its driver nested for this key
        TScriptedDriver pesquisa;
        pesquisa.On("F_PesquisaGlobal5", [](TCustomForm& p) {
          ASSERT_TRUE(core::F_PesquisaGlobal5->Query->Locate("ID_ENTIDADE", Variant(8001)));
          UserClick(p, "B_OK");
        });
        UserFocus(d, "edtEmitente");
        UserKey(d, "F3");
        EXPECT_TRUE(pesquisa.Done()) << pesquisa.Pending() << pesquisa.Error();
        UserFocus(d, "edtSerie");
        escolhido = static_cast<TF_Inutilizacao_CTe&>(d).edtEmitente->Text() + "|" +
                    static_cast<TF_Inutilizacao_CTe&>(d).lblEmitente->Caption();
      } else if (!emitente.empty()) {
        UserType(d, "edtEmitente", emitente);
        UserFocus(d, "edtSerie");
      }
      preenche(d, {});
    });
    script.Reply(mrYes, kPergunta);
    for (const auto& [r, t] : respostas) script.Reply(r, t);
    F_eDoc->TabSheetCTe->SetTabVisible(true);
    F_eDoc->PageControl1->SetActivePage(F_eDoc->TabSheetCTe);
    F_eDoc->btnInutilizaClick(nullptr);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  }
  std::string linhasCTe() {
    return Coluna("SELECT SERIE || ',' || NUMERO_INICIAL || ',' || NUMERO_FINAL || ',' || MOTIVO || ',' || "
                  "CODIGO_EMPRESA || ',' || NUMERO_PROTOCOLO || ',' || ID_ENTIDADE_EMIT || ',' || USUARIO_CRIACAO "
                  "FROM TALVO_FIS.CTE_INUTILIZACAO ORDER BY ID_CTE_INUTILIZACAO");
  }
  std::string padrao;     ///< the emitter's code and name as the dialog opened
  std::string escolhido;  ///< the same after the search
};

TEST_F(InutilizacaoCTe, EmitenteDaEmpresaCampoACampoEArquivoCodificadoDuasVezes) {
  inutilizaCTe("", {{mrOk, "Inutilizacao de numero homologado"}});
  EXPECT_EQ(padrao, "800|TRANSPORTES PROPRIOS");
  const std::string seis = "Ano=05\r\ncnpj=12345678000195\r\nSerie=1\r\nCTIni=10\r\nCTFin=12\r\nJustificativa=" +
                           std::string(kMotivo) + "\r\n";
  const auto lista = pedidos("/cte/inutiliza");
  ASSERT_EQ(lista.size(), 1u);
  const std::vector<std::string> c = campos();
  ASSERT_EQ(c.size(), 7u) << lista[0].corpo;
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 6),
            (std::vector<std::string>{"Ano=05", "cnpj=12345678000195", "Serie=1", "CTIni=10", "CTFin=12",
                                      "Justificativa=" + std::string(kMotivo)}));
  ASSERT_EQ(c[6].rfind("arquivo=", 0), 0u);
  EXPECT_NE(c[6], "arquivo=" + seis) << "still encoded once";
  EXPECT_EQ(decodifica(c[6].substr(8)), seis);
  EXPECT_NE(lista[0].Cabecalho("Cookie").find("cnpj=12345678000195&grupo=G1"), std::string::npos);
  EXPECT_EQ(linhasCTe(), "1,10,12," + std::string(kMotivo) + ",1,135050000099999,8000," +
                             Valor("SELECT USER FROM DUAL").AsString());
  EXPECT_EQ(TF_Inutilizacao_CTe::Protocolo(), "135050000099999");
  EXPECT_EQ(TF_Inutilizacao_CTe::EmitenteDefault(), 8000);
}

TEST_F(InutilizacaoCTe, SemEmitenteProprioEscolhidoPeloCodigoEEmpresaGuardada) {
  Exec("UPDATE TALVO_VEN.TRANSPORTADORA SET GERAR_CONHECIMENTO_TRANSPORTE = 0 WHERE ID_ENTIDADE = 8000");
  inutilizaCTe("", {{mrOk, "O Emitente deve ser preenchido!"}});
  EXPECT_EQ(padrao, "|");
  EXPECT_TRUE(pedidos("/inutiliza").empty());

  // a refused reply, then the history's write failing: nothing stored
  resposta = "0|102|REJEICAO: Serie nao cadastrada, codigo 563, Faixa ja inutilizada";
  inutilizaCTe("801", {{mrOk, "Problemas ao inutilizar faixa de numeração!\r Faixa ja inutilizada"}});
  resposta = "135050000099999|102|Inutilizacao de numero homologado";
  falha = 1;
  inutilizaCTe("801", {});
  EXPECT_FALSE(erro.empty());
  EXPECT_EQ(linhasCTe(), "");

  // the emitter picked in the search (F3)
  falha = 0;
  inutilizaCTe("F3", {{mrOk, "Inutilizacao de numero homologado"}});
  EXPECT_EQ(escolhido, "801|TRANSPORTES PARCEIRO");
  EXPECT_NE(pedidos("/cte/inutiliza").back().Cabecalho("Cookie").find("cnpj=11222333000181&"), std::string::npos);
  EXPECT_EQ(linhasCTe(), "1,10,12," + std::string(kMotivo) + ",1,135050000099999,8001," +
                             Valor("SELECT USER FROM DUAL").AsString())
      << "the company kept without a default emitter";
  EXPECT_EQ(TF_Inutilizacao_CTe::EmitenteDefault(), 0);
}

TEST_F(Inutilizacao, MDFeFaltaDesenvolver) {
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.Reply(mrOk, "Falta Desenvolver!");
  F_eDoc->TabSheetMDFe->SetTabVisible(true);
  F_eDoc->PageControl1->SetActivePage(F_eDoc->TabSheetMDFe);
  F_eDoc->btnInutilizaClick(nullptr);
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
}

}  // namespace
}  // namespace edoc
