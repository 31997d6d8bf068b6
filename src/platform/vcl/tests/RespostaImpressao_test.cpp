// The print dialog's answer: a window's "printer\ncopies", or one of the two from a script.
#include "Fixture.h"

#include "platform/vcl/RespostaImpressao.h"

#include <tuple>

namespace vcltest {
namespace {

TEST(RespostaImpressao, PrinterAndCopiesFromEitherAnswer) {
  for (auto [resposta, impressora, copias] : {
           std::tuple{"matricial\n4", "matricial", 4},
           std::tuple{"\n2", "", 2},                 // the printer offered kept
           std::tuple{"laser\nx", "laser", 0},       // copies kept
           std::tuple{"laser\n0", "laser", 0},
           std::tuple{"3", "", 3},                   // a script's number: the copies
           std::tuple{"-1", "", 0},
           std::tuple{"HP LaserJet 2", "HP LaserJet 2", 0},
           std::tuple{"", "", 0},
       }) {
    const TRespostaImpressao r = LeRespostaImpressao(resposta);
    EXPECT_EQ(r.impressora, impressora) << resposta;
    EXPECT_EQ(r.copias, copias) << resposta;
  }
  // TPrintDialog takes the copies of either answer and keeps its own for the rest
  TPrintDialog dialogo;
  for (auto [resposta, copias] : {std::pair{"laser\n3", 3}, std::pair{"laser", 3}, std::pair{"5", 5}}) {
    TScriptedDriver script;
    script.ReplyText(resposta);
    EXPECT_TRUE(dialogo.Execute());
    EXPECT_EQ(dialogo.Copies, copias) << resposta;
  }
}

}  // namespace
}  // namespace vcltest
