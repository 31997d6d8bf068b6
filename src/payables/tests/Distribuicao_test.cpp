// The payable editor's tab "Distribuição Financeira" and its row editor,
// driven as a clerk drives them on the demo database: title 501 (company 2,
// invoice 2002, older than the cost system) with the chart by commitments
// (commitments 101 and 102 of expenses and 103 of revenue, cost objects 11
// and 12 of the demo user, 13 inactive) or the unified chart (accounts
// 3110101 of one cost object, 3110102 of two, 3110103 without cost centre,
// 31101 their parent); see src/suite/DemoDistribuicao.cpp.
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/tests/Titulos.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace payables {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using teste::Titulos;

constexpr const char* kCusto = "F_Titulo_Pagar_Detalhe_Custo";

class Distribuicao : public Titulos {
 protected:
  void SetUp() override {
    Titulos::SetUp();
    // title 501 of 1000, emitted today, due in 40 days; company 2's commitments as company 1's
    Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET VALOR = 1000, DATA_EMISSAO = TRUNC(SYSDATE), "
         "DATA_VENCIMENTO = TRUNC(SYSDATE) + 40, DATA_VENCIMENTO_ORIGINAL = TRUNC(SYSDATE) + 40 "
         "WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    Exec("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    Exec("INSERT INTO TALVO_GER.EMPENHO_CONTA (CODIGO_EMPRESA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, "
         "CODIGO_CONTA_CONTABIL) SELECT 2, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL "
         "FROM TALVO_GER.EMPENHO_CONTA WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO TALVO_GER.EMPENHO_CONTA (CODIGO_EMPRESA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO) "
         "VALUES (2, 103, 11)");
    Exec("INSERT INTO TALVO_FIS.HISTORICO (ID_HISTORICO, CODIGO_HISTORICO, DESCRICAO) VALUES (71, 7, 'PAGO NF')");
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    Titulos::TearDown();
  }
  void Unificado() { Exec("UPDATE TALVO.CONFIG_TALVO SET PLANO_CONTAS_UNIFICADO = 1"); }
  std::string Linhas() {
    return Coluna("SELECT CODIGO_EMPENHO || ':' || NVL(TO_CHAR(CODIGO_OBJETO_CUSTO), '-') || ':' || VALOR || ':' || "
                  "NVL(TO_CHAR(ID_HISTORICO), '-') FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = "
                  "501 ORDER BY ID_CUSTO_TITULO_PAGAR");
  }
  void Linha(int id, int empenho, const char* objeto, double valor, const char* origem = "M") {
    Exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
         "CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (:i, 501, :e, " + std::string(objeto) + ", :v, :o)",
         {{"i", Variant(id)}, {"e", Variant(empenho)}, {"v", Variant(valor)}, {"o", Variant(origem)}});
  }
  /// The row editor `c` left without saving, when a row is still being typed (its close, after the
  /// script's step, asks: `s` answers).
  static void Sai(TScriptedDriver& s, TCustomForm& c) {
    if (core::RegistroAlterado(F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar)) s.Reply(mrNo, "Dados alterados");
    UserClick(c, "B_Sair");
  }
  /// A new row typed on title 501 (`digita` on the row editor, then saved); the messages shown meanwhile.
  std::string Adiciona(const std::function<void(TCustomForm&)>& digita) {
    std::string mensagens;
    Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
      UserSelectTab(f, "TabSheet2");
      UserClick(f, "b_adiciona");
    }, [&](TScriptedDriver& s) {
      s.On(kCusto, [&](TCustomForm& c) {
        digita(c);
        TScriptedDriver avisos;
        avisos.AutoOk = true;
        try {
          UserClick(c, "B_Grava");
        } catch (const platform::EAbort&) {
        }
        mensagens = Mensagens();
        Sai(s, c);
      });
    });
    return mensagens;
  }
};

// ---- rights ---------------------------------------------------------------------------------------------

TEST_F(Distribuicao, DireitosDosTresBotoes) {
  struct Caso {
    const char* nome;
    const char* preparo;
    bool permitido;
    const char* mensagem;
  } casos[] = {
      {"sem linha de funcionário", "DELETE FROM TALVO_RH.FUNCIONARIO WHERE USERNAME = 'DEMO'", false,
       "Usuário não possui permissão para excluir a Distribuição Financeira !"},
      {"flag geral 0", "UPDATE TALVO_RH.FUNCIONARIO SET PERMITE_EXCLUIR_DISTRIB_FIN = 0", false,
       "Usuário não possui permissão para excluir a Distribuição Financeira !"},
      {"aprovado sem ALTERAR_DISTRIBUICAO",
       "UPDATE TALVO_RH.FUNCIONARIO SET ALTERAR_DISTRIBUICAO = 0", false,
       "Usuário não possui permissão para excluir a Distribuição Financeira de Títulos Aprovados ou Vistados !"},
      {"aprovado de origem P", "UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = 'P' WHERE SEQUENCIAL_TITULO_PAGAR = 501",
       true, ""},
      {"aprovado com ALTERAR_DISTRIBUICAO", "UPDATE TALVO_RH.FUNCIONARIO SET ALTERAR_DISTRIBUICAO = 1", true, ""},
  };
  Exec("UPDATE TALVO.CONFIG_TALVO SET APROVACAO_PAGAMENTO = 1");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO_RH.FUNCIONARIO SET PERMITE_EXCLUIR_DISTRIB_FIN = 1, ALTERAR_DISTRIBUICAO = 0 "
         "WHERE USERNAME = 'DEMO'");
    Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = 'M', SITUACAO_APROVACAO = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    Exec(c.preparo);
    Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
      for (int op : {0, 1, 2}) {
        TScriptedDriver caixa;
        caixa.AutoOk = true;
        ClearTranscript();
        EXPECT_EQ(e.VerificaPermissaoDistribuicao(op), c.permitido) << op;
      }
      EXPECT_EQ(Mensagens(), c.permitido ? "" : std::string(c.mensagem) + "\n");
    });
    Exec("INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CODIGO_FUNCIONARIO) SELECT 'DEMO', 1 FROM DUAL WHERE NOT "
         "EXISTS (SELECT 1 FROM TALVO_RH.FUNCIONARIO WHERE USERNAME = 'DEMO')");
  }
}

// ---- the new row ----------------------------------------------------------------------------------------

TEST_F(Distribuicao, NovaLinhaPropoeOQueFalta) {
  for (auto [linhas, proposto] : {std::pair{0, 1000.0}, std::pair{600, 400.0}}) {
    Exec("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    if (linhas) Linha(901, 101, "11", linhas);
    double valor = -1;
    std::string falta;
    Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
      UserSelectTab(f, "TabSheet2");
      falta = e.DBText12->Caption();
      UserClick(f, "b_adiciona");
    }, [&](TScriptedDriver& s) {
      s.On(kCusto, [&](TCustomForm& c) {
        valor = F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar->FieldByName("VALOR").AsFloat();
        Sai(s, c);
      });
    });
    EXPECT_DOUBLE_EQ(valor, proposto);
    EXPECT_EQ(falta, linhas ? "400,00" : "1.000,00") << "A Distribuir: the title's value without stored rows";
  }
}

TEST_F(Distribuicao, LinhaGravadaComOHistoricoDigitado) {
  Exec("INSERT INTO TALVO_FIS.PARAMETRO_CONTABIL (NOME, VALOR_N) VALUES ('p$_visualiza_historico_titulo_pagar', 1)");
  EXPECT_EQ(Adiciona([](TCustomForm& c) {
    UserType(c, "DBEdit1", "250");
    UserType(c, "DBEdit3", "101");
    UserType(c, "DBEdit2", "12");
    UserType(c, "DBEdit4", "7");
    UserFocus(c, "DBMemo1");
    EXPECT_EQ(F_Titulo_Pagar_Detalhe_Custo->DBText4->Field()->AsString(), "PAGO NF");
    EXPECT_EQ(F_Titulo_Pagar_Detalhe_Custo->DBText2->Field()->AsString(), "(101) MANUTENÇÃO DE MÁQUINAS");
    EXPECT_EQ(F_Titulo_Pagar_Detalhe_Custo->L_Conta_Contabil->Caption(), "41101 - MANUTENÇÃO");
  }), "");
  // the typed history code is the row's ID_HISTORICO at the post
  EXPECT_EQ(Linhas(), "101:12:250:71");
}

TEST_F(Distribuicao, SemEmpenhoNadaGravado) {
  EXPECT_EQ(Adiciona([](TCustomForm& c) { UserType(c, "DBEdit1", "250"); }), "Cadastre um empenho válido!\n");
  EXPECT_EQ(Linhas(), "");
}

TEST_F(Distribuicao, LinhaGuardadaAbertaDeNovo) {
  // a stored row opened again: origin "A" locks commitment and cost object, a closed invoice everything,
  // a cost object no longer linked to the commitment warns as the form opens
  struct Caso {
    const char* nome;
    bool unificado, fechada;
    const char* origem;
    const char* objeto;
    const char* aviso;  ///< "" none
    bool codigosLivres, valorLivre;
  };
  const Caso casos[] = {
      {"manual", false, false, "M", "11", "", true, true},
      {"origem A", false, false, "A", "11", "", false, true},
      {"origem A no plano unificado", true, false, "A", "11", "", false, true},
      {"nota fechada", false, true, "M", "11", "", true, false},
      {"objeto que não é do empenho", false, false, "M", "13",
       "Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou "
       "não pertencer a este empenho! Verifique no cadastro de empenho!",
       true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    Exec(std::string("UPDATE TALVO.CONFIG_TALVO SET PLANO_CONTAS_UNIFICADO = ") + (c.unificado ? "1" : "NULL"));
    Linha(901, c.unificado ? 3110102 : 101, c.objeto, 400, c.origem);
    std::string mensagens;
    Editor(501, [&](TF_Titulo_Pagar_Detalhe& t, TCustomForm& f) {
      UserSelectTab(f, "TabSheet2");
      t.v_nota_entrada_fechado = c.fechada;
      ClearTranscript();
      UserClick(f, "b_modifica");
    }, [&](TScriptedDriver& s) {
      s.On(kCusto, [&](TCustomForm& k) {
        auto& form = *F_Titulo_Pagar_Detalhe_Custo;
        mensagens = TranscriptText();
        if (c.fechada) {
          // the destination read-only: its edits locked, its buttons off
          EXPECT_TRUE(form.DBEdit3->ReadOnly() && form.DBEdit2->ReadOnly());
          EXPECT_FALSE(form.b_empenho->Enabled() || form.b_objeto->Enabled());
        } else {
          for (TControl* x :
               std::initializer_list<TControl*>{form.DBEdit3, form.b_empenho, form.DBEdit2, form.b_objeto})
            EXPECT_EQ(x->Enabled(), c.codigosLivres) << x->Name();
        }
        EXPECT_EQ(form.DBEdit1->Enabled(), c.valorLivre);
        EXPECT_EQ(form.B_Grava->Enabled(), !c.fechada);
        Sai(s, k);
      });
    });
    if (*c.aviso) {
      EXPECT_NE(mensagens.find(c.aviso), std::string::npos) << mensagens;
    } else {
      EXPECT_EQ(mensagens.find("Este objeto de custo"), std::string::npos) << mensagens;
    }
    EXPECT_EQ(Linhas(), std::string(c.unificado ? "3110102" : "101") + ":" + c.objeto + ":400:-") << "nothing written";
  }
}

// ---- the row check --------------------------------------------------------------------------------------

TEST_F(Distribuicao, ConferenciaDaLinha) {
  struct Caso {
    const char* nome;
    bool unificado;
    const char* preparo;
    const char* empenho;
    const char* objeto;
    const char* mensagem;  ///< "" when the row is stored
    const char* guardado;
  } casos[] = {
      // by commitments
      {"empenho e objeto do usuário", false, "", "101", "11", "", "101:11:1000:-"},
      {"grupo de receitas", false, "", "103", "11",
       "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !", ""},
      {"empenho sem objeto da empresa", false, "DELETE FROM TALVO_GER.EMPENHO_CONTA WHERE CODIGO_EMPENHO = 102 "
       "AND CODIGO_EMPRESA = 2", "102", "", "Empenho Inexistente ou não permitido para o usuário!", ""},
      {"METODO_C salta o passo 1", false,
       "UPDATE TALVO.CONFIG_TALVO SET CALCULO_FATURAMENTO = 'METODO_C'; DELETE FROM TALVO_GER.EMPENHO_CONTA WHERE "
       "CODIGO_EMPENHO = 102 AND CODIGO_EMPRESA = 2",
       "102", "", "Empenho não cadastrado ou não permitido para o objeto de custo!", ""},
      {"prazo mínimo do empenho", false,
       "UPDATE TALVO_FIN.PARAMETROS SET ID_PARAMETRO = 5 WHERE CODIGO_EMPRESA = 2; "
       "INSERT INTO TALVO_FIN.PARAMETROS_EMPENHO VALUES (5, 101, 30); UPDATE TALVO_FIN.TITULO_PAGAR SET "
       "DATA_VENCIMENTO = TRUNC(SYSDATE) + 20 WHERE SEQUENCIAL_TITULO_PAGAR = 501",
       "101", "11", "O prazo de vencimento deve ser maior que 30 dias!", ""},
      // the unified chart
      {"conta de um objeto: preenchido", true, "", "3110101", "", "", "3110101:11:1000:-"},
      {"conta sem centro de custo: objeto limpo", true, "", "3110103", "", "", "3110103:-:1000:-"},
      // steps 1 to 3 read the account as the row editor last loaded it (here never): step 6 refuses
      {"conta de dois objetos, outro objeto", true, "", "3110102", "13",
       "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ", ""},
      {"conta de dois objetos, um deles", true, "", "3110102", "12", "", "3110102:12:1000:-"},
      {"conta com filhas", true, "", "31101", "",
       "Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro de Plano "
       "de Contas! ",
       ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    Exec(std::string("UPDATE TALVO.CONFIG_TALVO SET CALCULO_FATURAMENTO = NULL, PLANO_CONTAS_UNIFICADO = ") +
         (c.unificado ? "1" : "NULL"));
    for (std::string resto = c.preparo; !resto.empty();) {
      const std::size_t fim = resto.find("; ");
      Exec(resto.substr(0, fim));
      resto = fim == std::string::npos ? "" : resto.substr(fim + 2);
    }
    // the codes set on the row as they stand (the exits' own refusals are the row editor's tests)
    const std::string mensagens = Adiciona([&](TCustomForm&) {
      TQuery& linha = *F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar;
      linha.FieldByName("CODIGO_EMPENHO").SetAsString(c.empenho);
      if (*c.objeto) linha.FieldByName("CODIGO_OBJETO_CUSTO").SetAsString(c.objeto);
    });
    EXPECT_EQ(mensagens, *c.mensagem ? std::string(c.mensagem) + "\n" : "");
    EXPECT_EQ(Linhas(), c.guardado);
    Exec("DELETE FROM TALVO_FIN.PARAMETROS_EMPENHO");
  }
}

TEST_F(Distribuicao, TituloDeNotaNoSistemaDeCusto) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 3650");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET ORIGEM = 'M' WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
  Linha(901, 101, "11", 1000, "A");
  const std::string recusa = "Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados "
                             "de Notas de Entrada, é necessário ajustar a Distribuição Financeira da Nota!\n";
  // adding is refused
  EXPECT_EQ(Adiciona([](TCustomForm& c) {
    UserType(c, "DBEdit3", "101");
    UserType(c, "DBEdit2", "11");
    UserFocus(c, "DBMemo1");
  }), recusa);
  // the value changes, the commitment does not; deleting is refused
  for (auto [campo, texto, esperado] : {std::tuple{"DBEdit1", "900", "101:11:900:-"},
                                        std::tuple{"DBEdit3", "102", "101:11:900:-"}}) {
    std::string mensagens;
    Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
      UserSelectTab(f, "TabSheet2");
      UserClick(f, "b_modifica");
    }, [&](TScriptedDriver& s) {
      s.On(kCusto, [&](TCustomForm& c) {
        EXPECT_FALSE(F_Titulo_Pagar_Detalhe_Custo->DBEdit3->Enabled()) << "a row of origin A keeps its destination";
        if (std::string(campo) == "DBEdit3") F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar->FieldByName(
                                                  "CODIGO_EMPENHO").SetAsInteger(102);
        else UserType(c, campo, texto);
        TScriptedDriver avisos;
        avisos.AutoOk = true;
        ClearTranscript();
        try {
          UserClick(c, "B_Grava");
        } catch (const platform::EAbort&) {
        }
        mensagens = Mensagens();
        Sai(s, c);
      });
    });
    EXPECT_EQ(Linhas(), esperado);
    EXPECT_EQ(mensagens, std::string(campo) == "DBEdit1" ? "" : recusa);
  }
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    TScriptedDriver r;
    r.Reply(mrYes, "Deseja excluir registro?");
    r.AutoOk = true;
    ClearTranscript();
    try {
      e.b_excluiClick(nullptr);
    } catch (const platform::Exception&) {
    }
    EXPECT_NE(Mensagens().find("Operação não permitida"), std::string::npos);
  });
  EXPECT_EQ(Linhas(), "101:11:900:-");
}

TEST_F(Distribuicao, LinhaDeEmpenhoExcluidoListadaEExcluida) {
  Linha(901, 101, "11", 600);
  Linha(902, 999, "NULL", 400);  // its commitment is gone
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm& f) {
    UserSelectTab(f, "TabSheet2");
    ASSERT_EQ(e.Q_Custo_Titulo_Pagar->RecordCount(), 2);
    ASSERT_TRUE(e.Q_Custo_Titulo_Pagar->Locate("ID_CUSTO_TITULO_PAGAR", Variant(902)));
    TScriptedDriver r;
    r.Reply(mrYes, "Deseja excluir registro?");
    r.AutoOk = true;
    ClearTranscript();
    e.b_excluiClick(nullptr);
    EXPECT_NE(Mensagens().find("\nAtenção! Faltam 400,00 a serem distribuídos na apuração dos custos!!!\n"),
              std::string::npos)
        << Mensagens();
  });
  EXPECT_EQ(Linhas(), "101:11:600:-");
}

// ---- failed writes ----------------------------------------------------------------------------------------------

TEST_F(Distribuicao, GravacaoEExclusaoTudoOuNada) {
  Application->OnException = [](TObject*, const std::exception&) {};
  const std::string foto = Foto();
  int falhas = 0;
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    bool falhou = false;
    Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
      UserSelectTab(f, "TabSheet2");
      UserClick(f, "b_adiciona");
    }, [&](TScriptedDriver& s) {
      s.On(kCusto, [&](TCustomForm& c) {
        UserType(c, "DBEdit3", "101");
        UserType(c, "DBEdit2", "11");
        UserFocus(c, "DBMemo1");
        platform::db::FailNthWrite(n);
        try {
          UserClick(c, "B_Grava");
        } catch (const platform::Exception&) {
          falhou = true;
        }
        platform::db::FailNthWrite(0);
        Sai(s, c);
      });
    });
    if (!falhou) break;
    ++falhas;
    EXPECT_EQ(Foto(), foto);
  }
  EXPECT_GE(falhas, 1);
  ASSERT_EQ(Linhas(), "101:11:1000:-");
  const std::string gravada = Foto();
  Editor(501, [&](TF_Titulo_Pagar_Detalhe& e, TCustomForm&) {
    TScriptedDriver r;
    r.Reply(mrYes, "Deseja excluir registro?");
    r.AutoOk = true;
    platform::db::FailNthWrite(1);
    EXPECT_THROW(e.b_excluiClick(nullptr), platform::Exception);
    platform::db::FailNthWrite(0);
  });
  EXPECT_EQ(Foto(), gravada);
  Application->OnException = nullptr;
}

// ---- the row editor -----------------------------------------------------------------------------------------

TEST_F(Distribuicao, ContaUnificadaPreencheOuLimpaOObjeto) {
  Unificado();
  std::string preenchido, limpo;
  bool travado = false;
  Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
    UserSelectTab(f, "TabSheet2");
    UserClick(f, "b_adiciona");
  }, [&](TScriptedDriver& s) {
    s.On(kCusto, [&](TCustomForm& c) {
      auto& form = *F_Titulo_Pagar_Detalhe_Custo;
      TQuery& linha = *F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar;
      EXPECT_EQ(form.Label3->Caption(), "Conta Contábil");
      EXPECT_FALSE(form.Panelhistorico->Visible()) << "without the accounting parameter";
      UserType(c, "DBEdit3", "3110101");
      UserFocus(c, "DBMemo1");
      preenchido = linha.FieldByName("CODIGO_OBJETO_CUSTO").AsString();
      travado = !form.b_objeto->Enabled() && form.DBEdit2->ReadOnly();
      linha.FieldByName("CODIGO_OBJETO_CUSTO").SetAsInteger(12);
      UserType(c, "DBEdit3", "3110103");
      UserFocus(c, "DBMemo1");
      limpo = linha.FieldByName("CODIGO_OBJETO_CUSTO").AsString();
      Sai(s, c);
    });
  });
  EXPECT_EQ(preenchido, "11");
  EXPECT_TRUE(travado);
  EXPECT_EQ(limpo, "");
}

// ---- the lookups ------------------------------------------------------------------------------------------

class DistribuicaoPesquisa : public Distribuicao {
 protected:
  void SetUp() override {
    Distribuicao::SetUp();
    Application->CreateForm(core::F_PesquisaGlobal2);
  }
  void TearDown() override {
    FreeAndNil(core::F_PesquisaGlobal2);
    Distribuicao::TearDown();
  }
};

/// The search F_PesquisaGlobal2 answered with the row holding `codigo` (0: cancelled); the rows'
/// first columns are kept in `listados`.
void Escolhe(TScriptedDriver& s, const char* codigo, std::string* listados) {
  s.On("F_PesquisaGlobal2", [=](TCustomForm& f) {
    TQuery& q = *core::F_PesquisaGlobal2->Query;
    int achada = 0;
    listados->clear();
    for (int r = 1; r <= q.RecordCount(); ++r) {
      *listados += (listados->empty() ? "" : ";") + q.RowValue(r, q.Fields(0).FieldName()).AsString();
      for (int c = 0; c < q.FieldCount(); ++c)
        if (q.RowValue(r, q.Fields(c).FieldName()).AsString() == codigo) achada = r;
    }
    if (std::string(codigo) == "0") return UserClick(f, "B_Cancela");
    ASSERT_GT(achada, 0) << codigo << " not offered: " << *listados;
    UserSelect(f, "DBGrid1", achada);
    UserClick(f, "B_OK");
  });
}

// By commitments: the commitment, its cost object and the history chosen by the lookups (F3 on the
// commitment); a cancelled search changes nothing; the history lookup sets ID_HISTORICO.
TEST_F(DistribuicaoPesquisa, PesquisasDaLinha) {
  Exec("INSERT INTO TALVO_FIS.PARAMETRO_CONTABIL (NOME, VALOR_N) VALUES ('p$_visualiza_historico_titulo_pagar', 1)");
  std::string empenhos, objetos, historicos, cancelado;
  Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
    UserSelectTab(f, "TabSheet2");
    UserClick(f, "b_adiciona");
  }, [&](TScriptedDriver& s) {
    s.On(kCusto, [&](TCustomForm& c) {
      TQuery& linha = *F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar;
      auto& form = *F_Titulo_Pagar_Detalhe_Custo;
      UserType(c, "DBEdit1", "250");
      {
        TScriptedDriver busca;
        Escolhe(busca, "101", &empenhos);
        UserFocus(c, "DBEdit3");
        UserKey(c, VK_F3);
        EXPECT_TRUE(busca.Done()) << busca.Pending();
      }
      EXPECT_EQ(form.DBText2->Field()->AsString(), "(101) MANUTENÇÃO DE MÁQUINAS") << "the exit ran";
      {
        TScriptedDriver busca;
        Escolhe(busca, "12", &objetos);
        UserClick(c, "b_objeto");
        EXPECT_TRUE(busca.Done()) << busca.Pending();
      }
      EXPECT_EQ(form.L_Conta_Contabil->Caption(), "41101 - MANUTENÇÃO");
      {
        TScriptedDriver busca;
        Escolhe(busca, "0", &cancelado);
        UserClick(c, "b_objeto");
      }
      EXPECT_EQ(linha.FieldByName("CODIGO_OBJETO_CUSTO").AsString(), "12") << "a cancelled search changes nothing";
      {
        TScriptedDriver busca;
        Escolhe(busca, "7", &historicos);
        UserClick(c, "btn_historico");
      }
      EXPECT_EQ(form.DBText4->Field()->AsString(), "PAGO NF");
      UserClick(c, "B_Grava");
      Sai(s, c);
    });
  });
  EXPECT_EQ(empenhos, "MANUTENÇÃO DE MÁQUINAS;FRETES SOBRE COMPRAS") << "the expense commitments only";
  EXPECT_EQ(objetos, "ABATE;DESOSSA") << "the commitment's cost objects of the company";
  EXPECT_EQ(historicos, "7");
  EXPECT_EQ(Linhas(), "101:12:250:71");
}

// Unified chart, an account with two linked cost objects: the lookup offers only those; another active
// cost object of the user typed by hand is refused with the account's warning.
TEST_F(DistribuicaoPesquisa, ContaUnificadaOfereceSoOsObjetosDaConta) {
  Unificado();
  Exec("INSERT INTO TALVO_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (14, 'EXPEDIÇÃO', 1)");
  Exec("INSERT INTO TALVO_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES (14, 1)");
  std::string objetos, mensagens;
  Editor(501, [&](TF_Titulo_Pagar_Detalhe&, TCustomForm& f) {
    UserSelectTab(f, "TabSheet2");
    UserClick(f, "b_adiciona");
  }, [&](TScriptedDriver& s) {
    s.On(kCusto, [&](TCustomForm& c) {
      UserType(c, "DBEdit3", "3110102");
      UserFocus(c, "DBMemo1");
      {
        TScriptedDriver busca;
        Escolhe(busca, "11", &objetos);
        UserClick(c, "b_objeto");
      }
      TScriptedDriver avisos;
      avisos.AutoOk = true;
      ClearTranscript();
      UserType(c, "DBEdit2", "14");
      try {
        UserFocus(c, "DBMemo1");
      } catch (const platform::EAbort&) {
      }
      mensagens = Mensagens();
      Sai(s, c);
    });
  });
  EXPECT_EQ(objetos, "ABATE;DESOSSA") << "not EXPEDIÇÃO";
  EXPECT_NE(mensagens.find("não pertencer a esta conta contábil!"), std::string::npos) << mensagens;
}

}  // namespace
}  // namespace payables
