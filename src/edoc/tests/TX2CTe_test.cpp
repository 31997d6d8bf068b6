// TX2CTe_test.cpp - the CT-e TX2 builder on fixture CT-e: golden blocks for
// the three layouts (tests/data/cte_*.tx2, compared line by line), the kinds
// of CT-e, the batch header, the checks that keep a CT-e out of a batch and
// the state-code check.
#include "edoc/U_eDoc.h"

#include "core/utils/Radix64.h"
#include "core/utils/SHA1.h"
#include "edoc/tests/CTeSuite.h"
#include "edoc/tests/Gabarito.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace edoc {
namespace {

using platform::Variant;
using teste::kChaveCTe;
using teste::kChaveCTe701;

// Fixture for the CT-e tests: CTeSuite prepares the data first, then a form is opened on it. The
// tests change rows through SQL and build through the form, so a change to the parameters needs a
// new form before it counts.
class TX2CTe : public teste::CTeSuite {
 protected:
  void SetUp() override {
    CTeSuite::SetUp();
    abreForm();
  }
  void TearDown() override {
    // The form goes before the suite's own teardown because its Q_Parametros is still open on the
    // suite's data.
    form.reset();
    CTeSuite::TearDown();
  }
  // Opens the parameters of company 1. Assigning over a live form would construct the new one
  // before destroying the old, so callers that replace a form reset it first.
  void abreForm() {
    form = std::make_unique<TF_eDoc>();
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(Variant(1));
    form->Q_Parametros->Open();
  }
  /// The company's layout changed under a fresh form.
  void comLeiaute(const std::string& v) {
    // The old form read its parameters before the layout change, so it is dropped first and the
    // new one opens on the changed row.
    form.reset();
    leiaute(v);
    abreForm();
  }
  void confere(const std::string& gerado, const std::string& nome) { teste::ConfereGabarito(gerado, nome); }
  // Passes in just the id; the builder fills in the key and the lines of the record. An exception
  // from the builder goes through to the test.
  std::vector<std::string> gera(int id, std::string* chave = nullptr) {
    TCTe r;
    r.id_cte = id;
    form->gerarTX2CTe(r);
    if (chave) *chave = r.chave_acesso;
    return r.CTe;
  }
  // Ends each line with LF, the last one too, while the text stored on the CT-e uses CR LF.
  static std::string texto(const std::vector<std::string>& l) {
    std::string t;
    for (const std::string& s : l) t += s + "\n";
    return t;
  }
  /// The field's name as the database gives its alias: upper case.
  static std::string campo(const std::string& linha) {
    // Stops at the first '=', so the value keeps its case: "chcte_452=Ab" becomes "CHCTE_452=Ab".
    // A text without '=' is upper-cased whole, which is what temCampo needs for a bare name. The
    // cast to unsigned char keeps toupper defined for accented bytes.
    std::string s = linha;
    for (std::size_t i = 0; i < s.size() && s[i] != '='; ++i)
      s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    return s;
  }
  // Upper-cases the expected line but not the generated ones. It suits fields named by a database
  // alias; a word written in mixed case, such as incluirCTe, would be looked up as INCLUIRCTE and
  // not found.
  static bool tem(const std::vector<std::string>& l, const std::string& linha) {
    return std::find(l.begin(), l.end(), campo(linha)) != l.end();
  }
  // Matches the name at the start of a line, whatever its value. The added "=" keeps a shorter
  // name from matching a longer one: "vCarga_67" does not match "VCARGA_671=12000.00".
  static bool temCampo(const std::vector<std::string>& l, const std::string& nome) {
    return std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(campo(nome) + "=", 0) == 0; });
  }
  std::vector<std::string> log() const { return form->RichProgresso->Lines().Lines(); }
  std::unique_ptr<TF_eDoc> form;
};

// ---- golden blocks ---------------------------------------------------------------------------

TEST_F(TX2CTe, NormalNoLeiaute200) {
  anexos();
  comLeiaute("2.00");
  std::string chave;
  const auto l = gera(700, &chave);
  EXPECT_EQ(chave, kChaveCTe);
  confere(texto(l), "cte_normal_200.tx2");
  // stored on the CT-e, CR LF
  const std::string guardado = Valor("SELECT ARQUIVO_TX2 FROM TALVO_FIS.CTE WHERE ID_CTE = 700").AsString();
  // Ten letters plus CR and LF make the 12 characters compared, so a bare LF would fail here.
  EXPECT_EQ(guardado.substr(0, 12), "incluirCTe\r\n");
}

TEST_F(TX2CTe, NormalNoLeiaute300VeiculosComoObservacao) {
  anexos();
  comLeiaute("3.00");
  confere(texto(gera(700)), "cte_normal_300.tx2");
}

TEST_F(TX2CTe, ComplementoNoLeiaute400) {
  cte(701, 1, kChaveCTe701);
  // Row 5 ties CT-e 701 to the key of the CT-e it complements. The component below hangs on row 5,
  // not on the CT-e itself.
  Exec("INSERT INTO TALVO_FIS.CTE_COMPLEMENTO (ID_CTE_COMPLEMENTO, ID_CTE, CHAVE_ACESSO) VALUES (5, 701, :c)",
       {{"c", Variant(kChaveCTe)}});
  Exec("INSERT INTO TALVO_FIS.CTE_COMPLEMENTO_COMPONENTE (ID_CTE_COMPLEMENTO_COMPONENTE, ID_CTE_COMPLEMENTO, NOME, "
       "VALOR) VALUES (1, 5, 'PEDAGIO', 35.4)");
  // documents, components and cargo belong to the complemented CT-e
  Exec("INSERT INTO TALVO_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, CHAVE_ACESSO) VALUES (9, 701, '55', :c)",
       {{"c", Variant(kChaveCTe)}});
  Exec("INSERT INTO TALVO_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, UNIDADE, QUANTIDADE) VALUES (9, 701, '01', 1)");
  confere(texto(gera(701)), "cte_complemento_400.tx2");
}

// ---- the kinds of CT-e by layout ----------------------------------------------------------------

TEST_F(TX2CTe, SubstitutoEAnulacao) {
  // The second argument of cte is the kind of CT-e: 3 here for the substitute, 2 below for the
  // annulment, 1 in the complement test and 0 for a normal one.
  cte(702, 3, "50260177888999000105570010000007021000007024");
  Exec("UPDATE TALVO_FIS.CTE SET CHAVE_CTE_REFERENCIADO = :c, TOMADOR_CONTRIBUINTE_ICMS = 1, "
       "TOMADOR_DOCUMENTO_TIPO = 'NFE', TOMADOR_DOCUMENTO_CHAVE = '35260111222333000181550010000000991000000995' "
       "WHERE ID_CTE = 702",
       {{"c", Variant(kChaveCTe)}});
  cte(703, 2, "50260177888999000105570010000007031000007030");
  Exec("UPDATE TALVO_FIS.CTE SET CHAVE_CTE_REFERENCIADO = :c, DATA_EMISSAO_REFERENCIADO = TO_DATE('06/01/2026', "
       "'DD/MM/YYYY') WHERE ID_CTE = 703",
       {{"c", Variant(kChaveCTe)}});
  struct Caso {
    const char* leiaute;
    int id;
    // tem holds whole lines, name and value; naoTem holds bare names, so a field is refused with
    // any value. Inside the loop c.tem is this list, while tem(l, s) is the fixture's function.
    std::vector<std::string> tem, naoTem;
  };
  const std::string chave(kChaveCTe);
  // The same CT-e runs under two layouts to show what the layout alone changes. The annulment's
  // reference date, stored from 06/01/2026 as day/month, must come out as 2026-01-06 under 2.00
  // and be absent under 4.00.
  const Caso casos[] = {
      {"3.00", 702, {"chcte_452=" + chave, "refNFe_454=35260111222333000181550010000000991000000995", "vCarga_671=12000.00"},
       {"refCTeAnu_465"}},
      {"4.00", 702, {"chcte_452=" + chave, "CRT_1573=3"}, {"forpag_9"}},
      {"2.00", 703, {"chCTe_509=" + chave, "dEmi_510=2026-01-06", "forpag_9=0"}, {"vCarga_671", "nfat_637"}},
      {"4.00", 703, {}, {"chCTe_509", "dEmi_510"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.leiaute) + " " + std::to_string(c.id));
    comLeiaute(c.leiaute);
    const auto l = gera(c.id);
    for (const std::string& s : c.tem) EXPECT_TRUE(tem(l, s)) << s;
    for (const std::string& s : c.naoTem)
      EXPECT_FALSE(temCampo(l, s)) << s;
  }
}

TEST_F(TX2CTe, HomologacaoTomadorOutrosEDiferencial) {
  Exec("UPDATE TALVO_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 2");
  // Role 4 makes entity 120 the payer, with its own block: the role is expected in toma_38 and not
  // in toma_36, and the CPF in cpf_40.
  Exec("UPDATE TALVO_FIS.CTE SET TOMADOR_PAPEL = 4, TOMADOR_ID_ENTIDADE = 120, DIFA_ALIQUOTA_UF_DESTINO = '17.00', "
       "DIFA_BASE = 350, CST_ICMS = '90', UF_INICIO = 'SP' WHERE ID_CTE = 700");
  comLeiaute("4.00");
  Exec("UPDATE TALVO_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 2");
  // comLeiaute has already opened a form, so it is replaced to make Q_Parametros read the
  // environment 2 just written.
  form.reset();
  abreForm();
  const auto l = gera(700);
  const std::string h = "CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  EXPECT_TRUE(tem(l, "xNome_97=" + h));
  EXPECT_TRUE(tem(l, "xNome_202=" + h));
  EXPECT_TRUE(tem(l, "toma_38=4"));
  EXPECT_TRUE(tem(l, "cpf_40=12345678909"));
  EXPECT_TRUE(tem(l, "indIEToma_1406=9"));
  EXPECT_TRUE(tem(l, "cst_630=90"));  // the service starts outside the issuer's state
  EXPECT_TRUE(tem(l, "vBCUFFim_676=350.00"));
  EXPECT_TRUE(tem(l, "pICMSUFFim_677=17.00"));
  EXPECT_FALSE(tem(l, "toma_36=4"));
}

TEST_F(TX2CTe, HashDoResponsavelTecnicoCobreAPropriaChave) {
  Exec("UPDATE TALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = '01'");
  cte(701, 0, kChaveCTe701);
  // The form from SetUp opened its parameters before the hash was switched on.
  form.reset();
  abreForm();
  platform::os::SetSettingForTest("CodigoResponsavelTecnico", std::string("CSRT-TESTE-0001"));
  // two CT-e of one batch: each hash over its own key, not the one built before it
  const auto a = gera(700);
  const auto b = gera(701);
  // Cleared once both CT-e are built, because the third build below relies on the code being
  // absent.
  platform::os::SetSettingForTest("CodigoResponsavelTecnico", std::nullopt);
  // The digest is turned into hex text and that text is then coded in radix 64, not the raw 20
  // bytes. The MDF-e test expects the hex alone. tem leaves the coded value's letter case
  // untouched, since campo stops at the first '='.
  auto esperado = [](const std::string& chave) {
    core::DigestSHA1 d;
    core::CalculaSHA1("CSRT-TESTE-0001" + chave, d);
    return "HASHCSRT_476=" + core::CodificaRadix64(core::SHA1ParaHex(d));
  };
  EXPECT_TRUE(tem(a, "idCSRT_475=01"));
  EXPECT_TRUE(tem(a, esperado(kChaveCTe)));
  EXPECT_TRUE(tem(b, esperado(kChaveCTe701)));
  // without the code the CT-e goes without hash, said in red
  form->RichProgresso->Lines().Clear();
  const auto c = gera(700);
  EXPECT_FALSE(temCampo(c, "hashCSRT_476"));
  EXPECT_EQ(log(), std::vector<std::string>{"Código do Responsável Técnico não configurado: CT-e enviado sem o hash do CSRT."});
}

TEST_F(TX2CTe, ChaveEmBrancoPara) {
  Exec("UPDATE TALVO_FIS.CTE SET CHAVE_ACESSO = NULL WHERE ID_CTE = 700");
  TCTe r;
  r.id_cte = 700;
  try {
    form->gerarTX2CTe(r);
    // Reached when nothing is thrown. FAIL records the failure and returns, so the catch below
    // cannot swallow it.
    FAIL();
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Atenção! A Chave de acesso não foi gerada corretamente!");
  }
}

TEST_F(TX2CTe, EmailSemEnderecoLogaEmVermelho) {
  Exec("DELETE FROM TALVO_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 110");
  const auto l = gera(700);
  // The field still goes out as the last line, with an empty value, and the build does not stop.
  EXPECT_EQ(l.back(), "emaildestinatario=");
  const auto g = log();
  EXPECT_TRUE(std::find(g.begin(), g.end(), "Email não enviado ao Remetente") != g.end());
  EXPECT_TRUE(std::find(g.begin(), g.end(), "Remetente: 110 - AGROPECUARIA BOA VISTA LTDA") != g.end());
}

// ---- the batch header -------------------------------------------------------------------------

TEST_F(TX2CTe, CabecalhoDoLote) {
  std::vector<std::string> l;
  // The returned number is used up even when the layout writes no header. The next call gives a +
  // 1 from a new form, so the count does not live in the form.
  const double a = form->gerarLoteCTe(l);
  EXPECT_TRUE(l.empty());  // 4.00: no header block
  // The trailing blank is deliberate input: the layout must still get a header, and versao carries
  // the blank unchanged.
  comLeiaute("3.00 ");
  const double b = form->gerarLoteCTe(l);
  EXPECT_EQ(b, a + 1);
  // The cast drops the decimals: to_string on a double 5 would give "5.000000".
  const std::string n = std::to_string(static_cast<long long>(b));
  EXPECT_EQ(l, (std::vector<std::string>{"incluirenviCTe", "idLote=" + n, "versao=3.00 ", "salvarenviCTe"}));
}

// ---- checks -----------------------------------------------------------------------------------

TEST_F(TX2CTe, ValidaUF) {
  // Letter case is ignored and an empty state passes, but blanks are not trimmed. "S", "SPMG" and
  // "PM", which lies across SP and MG written together, would slip through a plain substring
  // search in a list of codes.
  struct Caso {
    const char* uf;
    bool aceito;
  } casos[] = {{"SP", true}, {"sp", true}, {"", true}, {"RO", true}, {"ES", true}, {"XX", false}, {"PM", false},
               {"FN", false}, {"S", false}, {"SPMG", false}, {"RS ", false}};
  for (const Caso& c : casos) EXPECT_EQ(TF_eDoc::validaUF(c.uf), c.aceito) << "'" << c.uf << "'";
}

TEST_F(TX2CTe, ChecagensAntesDoLote) {
  anexos();
  struct Caso {
    const char* nome;
    const char* sql;
    bool aceito;
    std::vector<std::string> linhas;
  };
  // linhas is the whole log expected. A refused CT-e logs an empty line and then one line per
  // fault, so CST 20 without reduction and rate gives three lines. A reduction of 0 counts as not
  // filled in. The CASE without ELSE sets the other vehicles' UF to NULL, which covers the empty
  // state. A missing vehicle logs one line without the leading blank and is still accepted.
  const Caso casos[] = {
      {"tudo certo", "", true, {}},
      {"capacidade de 7 dígitos", "UPDATE TALVO_FIS.CTE_VEICULO SET CAPACIDADE_KG = 1234567 WHERE ID_CTE_VEICULO = 1", false,
       {"", "ERRO TAG CTe 700.O campo Capacidade (KG) do Veículo ABC1D23 ultrapassou 6 caracteres."}},
      {"UF XX", "UPDATE TALVO_FIS.CTE_VEICULO SET UF = 'XX' WHERE ID_CTE_VEICULO = 1", false,
       {"", "ERRO TAG CTe 700.O campo UF Placa do Veículo ABC1D23 está incorreto."}},
      {"UF PM", "UPDATE TALVO_FIS.CTE_VEICULO SET UF = 'PM' WHERE ID_CTE_VEICULO = 1", false,
       {"", "ERRO TAG CTe 700.O campo UF Placa do Veículo ABC1D23 está incorreto."}},
      {"UF FN do proprietário", "UPDATE TALVO_FIS.CTE_VEICULO SET PROPRIETARIO_UF = 'FN' WHERE ID_CTE_VEICULO = 2", false,
       {"", "ERRO TAG CTe 700.O campo UF do Proprietário do Veículo XYZ9K87 está incorreto."}},
      {"UF sp e vazia", "UPDATE TALVO_FIS.CTE_VEICULO SET UF = CASE ID_CTE_VEICULO WHEN 1 THEN 'sp' END", true, {}},
      {"CST 20 com redução 0.00",
       "UPDATE TALVO_FIS.CTE SET CST_ICMS = '20', REDUCAO_BASE_ICMS = 0, ALIQUOTA_ICMS = NULL WHERE ID_CTE = 700", false,
       {"", "ERRO TAG CTe 700.O campo Alíquota Redução ICMS deverá ser preenchido.",
        "ERRO TAG CTe 700.O campo Alíquota ICMS deverá ser preenchido."}},
      {"CST 00 sem base", "UPDATE TALVO_FIS.CTE SET BASE_ICMS = NULL, VALOR_ICMS = NULL WHERE ID_CTE = 700", false,
       {"", "ERRO TAG CTe 700.O campo Base de Cálculo ICMS deverá ser preenchido.",
        "ERRO TAG CTe 700.O campo Valor Imposto ICMS deverá ser preenchido."}},
      {"CST 60 sem alíquota", "UPDATE TALVO_FIS.CTE SET CST_ICMS = '60', ALIQUOTA_ICMS = NULL WHERE ID_CTE = 700", false,
       {"", "ERRO TAG CTe 700.O campo Alíquota ICMS deverá ser preenchido."}},
      {"simples nacional: sem grupo de ICMS",
       "UPDATE TALVO_FIS.CTE SET ICMS_SIMPLES_NACIONAL = 1, BASE_ICMS = NULL WHERE ID_CTE = 700", true, {}},
      {"sem veículo: linha preta, aceito", "DELETE FROM TALVO_FIS.CTE_VEICULO", true,
       {"ERRO CTE: 700. É necessário informar um veículo."}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The cases update or delete shared rows, so the data is set up again before each one;
    // otherwise an earlier fault would add its lines to a later case.
    refaz();
    if (*c.sql) Exec(c.sql);
    // One form serves all the cases and its log would otherwise pile up.
    form->RichProgresso->Lines().Clear();
    EXPECT_EQ(form->validarCTeEnvio("700", 700), c.aceito);
    EXPECT_EQ(log(), c.linhas);
  }
}

}  // namespace
}  // namespace edoc
