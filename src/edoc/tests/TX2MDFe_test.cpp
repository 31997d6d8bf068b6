// TX2MDFe_test.cpp - the MDF-e and NFS-e TX2 builders on fixture documents:
// golden texts checked in beside the tests (tests/data/*.tx2, compared line
// by line) with the technical notes off and on, and the rules a golden text
// would hide (contractor, PIX, empty blocks, one document kind, the weight,
// the key check, the hash, the stored text); the RPS of both dialects.
#include "edoc/U_eDoc.h"

#include "core/utils/SHA1.h"
#include "edoc/tests/MDFeSuite.h"
#include "edoc/tests/NFSeSuite.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace edoc {
namespace {

using platform::Variant;

class TX2MDFe : public teste::MDFeSuite {
 protected:
  void SetUp() override {
    MDFeSuite::SetUp();
    platform::os::SetSettingForTest("FusoHorarioSessao", std::string("-03:00"));
    form = std::make_unique<TF_eDoc>();
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(Variant(1));
    form->Q_Parametros->Open();
    form->lblAmbiente->SetCaption("Homologação");
  }
  void TearDown() override {
    form.reset();
    platform::os::SetSettingForTest("FusoHorarioSessao", std::nullopt);
    MDFeSuite::TearDown();
  }
  void confere(const std::string& gerado, const std::string& nome) {
    std::ifstream in("tests/data/" + nome);
    ASSERT_TRUE(in) << nome;
    std::vector<std::string> esperado, obtido;
    for (std::string l; std::getline(in, l);) esperado.push_back(l);
    std::istringstream g(gerado);
    for (std::string l; std::getline(g, l);) obtido.push_back(l);
    for (std::size_t i = 0; i < std::max(esperado.size(), obtido.size()); ++i)
      EXPECT_EQ(i < obtido.size() ? obtido[i] : "<fim>", i < esperado.size() ? esperado[i] : "<fim>")
          << nome << " linha " << i + 1;
  }
  static std::string junta(const std::vector<std::string>& l) {
    std::string t;
    for (const std::string& s : l) t += s + "\n";
    return t;
  }
  std::vector<std::string> gera(int id, double lote = 77) {
    TMDFe m;
    m.id_mdfe = id;
    form->gerarTX2MDFe(m, lote);
    chave = m.chave_acesso;
    return m.MDFe;
  }
  static bool tem(const std::vector<std::string>& l, const std::string& linha) {
    return std::find(l.begin(), l.end(), linha) != l.end();
  }
  static bool comeca(const std::vector<std::string>& l, const std::string& prefixo) {
    return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(prefixo, 0) == 0; });
  }
  std::unique_ptr<TF_eDoc> form;
  std::string chave;
};

TEST_F(TX2MDFe, CompletaSemNotasTecnicas) {
  notas(false);
  mdfe(701, 1701, "D");
  completa(701);
  const auto l = gera(701);
  confere(junta(l), "mdfe_notas_desligadas.tx2");
  EXPECT_EQ(chave, chaveMDFe(701));
}

TEST_F(TX2MDFe, CompletaComNotasTecnicas) {
  notas(true);
  mdfe(701, 1701, "D");
  completa(701);
  confere(junta(gera(701)), "mdfe_notas_ligadas.tx2");
}

// The rules that decide whether a block or a field goes.
TEST_F(TX2MDFe, ContratantePixEPeso) {
  notas(true);
  mdfe(702, 1702, "D");
  completa(702);
  // CIOT complete and a toll voucher: no contractor; the PIX key under 2021.001 leaves the bank out
  auto l = gera(702);
  EXPECT_FALSE(tem(l, "INCLUIRINFCONTRATANTE"));
  EXPECT_TRUE(tem(l, "PIX_215=pix@talvo.com.br"));
  EXPECT_TRUE(tem(l, "CODBANCO_191=237")) << "the payment without PIX keeps its bank";
  EXPECT_FALSE(tem(l, "CODBANCO_191=001"));
  EXPECT_TRUE(tem(l, "QCARGA_75=1000.0001"));
  // only the incomplete CIOT left: the toll voucher alone still leaves it out
  Exec("DELETE FROM TALVO_FIS.MDFE_CIOT WHERE ID_MDFE = 702 AND REGISTRO_CIOT = '12345'");
  l = gera(702);
  EXPECT_FALSE(tem(l, "INCLUIRINFCONTRATANTE"));
  EXPECT_FALSE(tem(l, "INCLUIRINFCIOT"));
  // neither: the contractor with its contract under 2022.001
  Exec("DELETE FROM TALVO_FIS.MDFE_VALE_PEDAGIO WHERE ID_MDFE = 702");
  l = gera(702);
  EXPECT_TRUE(tem(l, "INCLUIRINFCONTRATANTE"));
  EXPECT_TRUE(tem(l, "NROCONTRATO_219=CT-2026"));
  EXPECT_TRUE(tem(l, "VCONTRATOGLOBAL_220=9000.00"));
  EXPECT_FALSE(comeca(l, "CATEGCOMBVEIC_RODO_213=")) << "no toll voucher, no category";
  // the notes off: contract fields out, PIX out, bank in
  notas(false);
  l = gera(702);
  EXPECT_TRUE(tem(l, "INCLUIRINFCONTRATANTE"));
  EXPECT_FALSE(comeca(l, "NROCONTRATO_219="));
  EXPECT_FALSE(comeca(l, "PIX_215="));
  EXPECT_TRUE(tem(l, "CODBANCO_191=001"));
  EXPECT_TRUE(tem(l, "CODAGENCIA_192=12345"));
}

// A bare MDF-e: the header only, no word of an empty block; a note of another company does not count.
TEST_F(TX2MDFe, SemBlocos) {
  Exec("INSERT INTO TALVO_PDV.VIGENCIA_NOTA_TECNICA VALUES ('2021.001', 2, '58', '1.01', 'H', DATE '2021-02-01')");
  mdfe(703, 1703, "D");
  Exec("UPDATE TALVO_FIS.MDFE SET VEICULO2_CODIGO = NULL, TOTAL_QUANTIDADE_CT = 0, PESO_BRUTO = NULL "
       "WHERE ID_MDFE = 703");
  const auto l = gera(703);
  for (const char* palavra :
       {"incluirinfMunCarrega", "incluirinfPercurso", "incluirinfMunDescarga", "incluirlacres", "INCLUIRINFCIOT",
        "incluircondutor", "incluirveicReboque", "incluirdisp", "INCLUIRINFCONTRATANTE", "incluirseg",
        "incluirinfPag", "incluirComp", "incluirinfPrazo"})
    EXPECT_FALSE(tem(l, palavra)) << palavra;
  EXPECT_TRUE(tem(l, "incluirRodo"));
  EXPECT_FALSE(comeca(l, "QCT_70=")) << "a count of 0 is not sent";
  EXPECT_FALSE(comeca(l, "QCARGA_75="));
  EXPECT_EQ(l.front(), "incluirenviMDFe");
  EXPECT_EQ(l.back(), "salvarRodo");
}

// The key is checked; the hash covers this MDF-e's own key; the text is stored.
TEST_F(TX2MDFe, ChaveHashEGravacao) {
  mdfe(704, 1704, "D");
  Exec("UPDATE TALVO_FIS.MDFE SET CHAVE_ACESSO = NULL WHERE ID_MDFE = 704");
  TMDFe m;
  m.id_mdfe = 704;
  try {
    form->gerarTX2MDFe(m, 1);
    FAIL() << "a MDF-e without key was built";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Atenção! A Chave de acesso não foi gerada corretamente!");
  }
  mdfe(705, 1705, "D");
  Exec("UPDATE TALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = '01' "
       "WHERE CODIGO_EMPRESA = 1");
  form->Q_Parametros->Close();
  platform::os::SetSettingForTest("CodigoResponsavelTecnico", std::string("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"));
  const auto l = gera(705);
  platform::os::SetSettingForTest("CodigoResponsavelTecnico", std::nullopt);
  core::DigestSHA1 d;
  core::CalculaSHA1("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO" + chaveMDFe(705), d);
  EXPECT_TRUE(tem(l, "HASHCSRT_184=" + core::SHA1ParaHex(d)));
  EXPECT_TRUE(tem(l, "IDCSRT_183=01"));
  EXPECT_EQ(Valor("SELECT ARQUIVO_TX2 FROM TALVO_FIS.MDFE WHERE ID_MDFE = 705").AsString(), [&] {
    std::string t;
    for (const std::string& s : l) t += s + "\r\n";
    return t;
  }());
}

// ---- NFS-e ------------------------------------------------------------------------------------

class TX2NFSe : public TX2MDFe {
 protected:
  /// Service invoice 801 (number 41, series 'A') of company 1, two items, `titulos` receivables.
  void nota(int titulos) {
    teste::NotaServico([this](const std::string& sql, platform::oracle::Binds b) { Exec(sql, b); }, 801, 41, titulos);
  }
  std::string rps() {
    TNFe r;
    r.id_nota = 801;
    form->gerarNFSe(r);
    return junta(r.NFe);
  }
  void cidade(const char* c) {
    Exec("UPDATE TALVO_FIS.EMPRESA SET CIDADE = :c WHERE CODIGO_EMPRESA = 1", {{"c", Variant(c)}});
    form->Q_Parametros->Close();
    form->Q_Parametros->Open();
  }
};

TEST_F(TX2NFSe, Provedor) {
  cidade("Araçatuba");
  nota(1);
  confere(rps(), "nfse_provedor.tx2");
  EXPECT_EQ(Valor("SELECT ARQUIVO_TX2 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 801").AsString().substr(0, 12),
            "INCLUIRRPS\r\n");
}

TEST_F(TX2NFSe, BiriguiDuasFaturas) {
  cidade(" birigui ");
  EXPECT_TRUE(form->cidadeBirigui()) << "one test, letter case and blanks aside";
  nota(2);
  confere(rps(), "nfse_birigui.tx2");
}

TEST_F(TX2NFSe, BiriguiUmaFaturaProducao) {
  cidade("BIRIGUI");
  Exec("UPDATE TALVO_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 1 WHERE CODIGO_EMPRESA = 1");
  nota(1);
  const std::string t = rps();
  EXPECT_EQ(t.find("INCLUIRFATURA"), std::string::npos) << "one receivable, no invoice block";
  EXPECT_NE(t.find("INSCRICAOMUNICIPALEMISSOR=998877\n"), std::string::npos);
  EXPECT_EQ(t.find("IMPOSTORETIDO"), std::string::npos);
  EXPECT_EQ(t.find("TRANSPORTADORA"), std::string::npos);
  EXPECT_EQ(t.find("DESCDEDUCOESCONSTRUCAO"), std::string::npos);
  // no parameter row: the company's own registration
  Exec("DELETE FROM TALVO_NFE.PARAMETROS");
  EXPECT_NE(rps().find("INSCRICAOMUNICIPALEMISSOR=998877\n"), std::string::npos);
}

}  // namespace
}  // namespace edoc
