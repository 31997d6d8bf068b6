// Registry.cpp - the list of packages and the helpers that build routines.
#include "suite/Registry.h"

namespace suite {

namespace {

using Package = void (*)(RoutineList&);
// AllRoutines runs these in this order, and Install registers the routines in the same order; a
// package function declared in the header but not listed here adds nothing to a session.
constexpr Package kPackages[] = {
    PkgTalvo,
    PkgErro,
    PkgRpl,
    PkgInconsistenciaContabil,
    PkgNfe,
    PkgNfeTexto,
    PkgNotaEntrada,
    PkgItemEntradaDifal,
    PkgNotaEntradaEditor,
    PkgMde,
    PkgCte,
    PkgItemEntrada,
    PkgTabelaRateio,
    PkgNotaEntradaVinculos,
    PkgFechamentoNota,
    PkgUnidadeCompra,
    PkgItensNota,
    PkgItemEntradaBem,
    PkgImpressaoNota,
    PkgAdiantamento,
    PkgTituloPagar,
    PkgTituloReceber,
    PkgExtensoExterior,
    PkgItemPedidoLote,
    PkgPedido,
    PkgNotaSaida,
    PkgPdv,
};

}  // namespace

Routine Procedure(std::string name, std::function<void(Session&, Args&)> body,
                  std::vector<std::size_t> outArgs) {
  Routine r;
  r.name = std::move(name);
  // Routine has one body type, which returns a Variant, so the void body is wrapped and an empty
  // Variant returned; the closure owns the moved body.
  r.body = [body = std::move(body)](Session& s, Args& a) {
    body(s, a);
    return platform::Variant();
  };
  r.outArgs = std::move(outArgs);
  return r;
}

Routine Function(std::string name, std::function<platform::Variant(Session&, Args&)> body) {
  Routine r;
  r.name = std::move(name);
  r.body = std::move(body);
  return r;
}

// Builds on the overload without names, which leaves params at its default.
Routine Function(std::string name, std::vector<std::string> params,
                 std::function<platform::Variant(Session&, Args&)> body) {
  Routine r = Function(std::move(name), std::move(body));
  r.params = std::move(params);
  return r;
}

// Builds a fresh list on each call; packages share it, so each must only append.
RoutineList AllRoutines() {
  RoutineList list;
  for (Package p : kPackages) p(list);
  return list;
}

}  // namespace suite
