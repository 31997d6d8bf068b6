// TestPackage.h - TALVO.PKG_TESTE, the package the engine's tests and its
// fuzz target call: a function, session state, an OUT argument and a table
// function (at most 100 rows), and a function and a procedure whose
// parameters have names.
#pragma once

#include "platform/oracle/Routine.h"
#include "platform/oracle/Session.h"

#include <string>

namespace platform::oracle {

inline void RegisterTestPackage(Session& s) {
  Routine dobro;
  dobro.name = "TALVO.PKG_TESTE.DOBRO";
  dobro.body = [](Session&, Args& a) { return Variant(a.at(0).AsInteger() * 2); };
  s.Register(dobro);
  Routine empresa;
  empresa.name = "TALVO.PKG_TESTE.GET_EMPRESA";
  empresa.body = [](Session& ss, Args&) { return ss.State("EMPRESA"); };
  s.Register(empresa);
  Routine set;
  set.name = "TALVO.PKG_TESTE.SET_EMPRESA";
  set.body = [](Session& ss, Args& a) {
    ss.State("EMPRESA") = a.at(0);
    return Variant();
  };
  s.Register(set);
  Routine saida;
  saida.name = "TALVO.PKG_TESTE.SAIDA";
  saida.outArgs = {1};
  saida.body = [](Session&, Args& a) {
    a.at(1) = Variant(a.at(0).AsString() + "!");
    return Variant();
  };
  s.Register(saida);
  // Named parameters: (P_TEXTO, P_VEZES, P_SAIDA OUT).
  Routine repete;
  repete.name = "TALVO.PKG_TESTE.REPETE";
  repete.params = {"P_TEXTO", "P_VEZES", "P_SAIDA"};
  repete.outArgs = {2};
  repete.body = [](Session&, Args& a) {
    std::string r;
    for (int i = 0; i < a.at(1).AsInteger() && i < 100; ++i) r += a.at(0).AsString();
    a.at(2) = Variant(r);
    return Variant();
  };
  s.Register(repete);
  Routine linhas;
  linhas.name = "TALVO.PKG_TESTE.LINHAS";
  linhas.columns = {"N", "TEXTO"};
  linhas.tableArgs = 1;
  linhas.rows = [](Session&, const Args& a) {
    Rows r;
    for (int i = 1; i <= a.at(0).AsInteger() && i <= 100; ++i)
      r.push_back({Variant(i), Variant("L" + std::to_string(i))});
    return r;
  };
  s.Register(linhas);
  // "base-divisor-sufixo", null parts as "-".
  Routine compoe;
  compoe.name = "TALVO.PKG_TESTE.COMPOE";
  compoe.params = {"P_BASE", "P_DIVISOR", "P_SUFIXO"};
  compoe.body = [](Session&, Args& a) {
    std::string r;
    for (std::size_t i = 0; i < 3; ++i)
      r += (i ? "-" : "") + (i < a.size() && !a[i].IsNull() ? a[i].AsString() : std::string());
    return Variant(r);
  };
  s.Register(compoe);
  Routine dobraSaida;
  dobraSaida.name = "TALVO.PKG_TESTE.DOBRA_SAIDA";
  dobraSaida.params = {"P_VALOR", "P_RESULTADO"};
  dobraSaida.outArgs = {1};
  dobraSaida.body = [](Session&, Args& a) {
    a.at(1) = Variant(a.at(0).AsInteger() * 2);
    return Variant();
  };
  s.Register(dobraSaida);
}

}  // namespace platform::oracle
