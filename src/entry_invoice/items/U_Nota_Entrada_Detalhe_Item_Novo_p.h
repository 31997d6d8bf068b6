// U_Nota_Entrada_Detalhe_Item_Novo_p.h - what the item editor's units share:
// its datasets, the data-aware controls to bind at show, small control
// builders. For U_Nota_Entrada_Detalhe_Item_Novo*.cpp only.
#pragma once

#include "core/ImpostoItemBanco.h"
#include "core/RotinasBanco.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace entry_invoice {

struct TF_Nota_Entrada_Detalhe_Item_Novo::Impl {
  platform::db::TQuery categoria, unidade, unidadeCompra, validaNotaAlmoxarifado, formatoICMSSTRetido,
      objetoCustoEmpenho, totalCusto, viagemDespesa, nfComplementar, nfItem, nfOrigem, loteValidade, totalLote;
  /// The category's return flag of the unit cost, prepared once: it runs for every item costed.
  platform::db::TQuery devolucao;
  platform::db::TDataSource dsUnidade{&unidade}, dsObjetoCusto{&objetoCustoEmpenho};
  /// Data-aware controls of the item row, bound to the item's data source at every show.
  std::vector<std::function<void(platform::db::TDataSource*)>> liga;
  /// The data source the controls are bound to now.
  platform::db::TDataSource* ligado = nullptr;
  // cost distribution tab
  platform::db::TQuery verificaOrdemServicoIndustrial;
  platform::db::TUpdateSQL updObjetoCusto;
  platform::db::TDataSource dsTotalCusto{&totalCusto};
  // ICMS and ICMS ST tabs: the format combo's list, and the data changes DBEdit44's text follows.
  platform::db::TDataSource dsFormatoICMSSTRetido{&formatoICMSSTRetido};
  struct TextoValorICMS : platform::db::TDataLink {
    std::function<void(platform::db::TField*)> muda;
    void DataChanged(platform::db::TField* campo) override {
      if (muda) muda(campo);
    }
  } textoValorICMS;
  /// The tax state's reads, prepared once: verifica_situacao runs at every exit of the tax tabs.
  platform::db::TQuery situacaoICMS, situacaoIPI, situacaoPisCofins, tipoNatureza, buscaBaseICMS, liminar,
      deducaoEmpresa;
  /// The item tax calculation's own reads, prepared once; its country is read again at every show.
  core::ConsultasImpostoItem impostoItem;
  // social-security retention and import data: the retention's calculation, the additions
  platform::db::TStoredProc calculaPrevidencia;
  platform::db::TQuery adicao;
  platform::db::TUpdateSQL updAdicao;
  platform::db::TDataSource dsAdicao{&adicao};
  // lots, fixed assets and CIAP
  platform::db::TUpdateSQL updLoteValidade;
  platform::db::TDataSource dsLoteValidade{&loteValidade}, dsTotalLote{&totalLote};
  platform::db::TQuery ciapBem;
  platform::db::TUpdateSQL updCiapBem;
  platform::db::TDataSource dsCiapBem{&ciapBem};
  platform::db::TQuery localizacaoBem;
  platform::db::TUpdateSQL updLocalizacaoBem;
  platform::db::TDataSource dsLocalizacaoBem{&localizacaoBem};
  /// The show is running (it lays the stored item out; the unit cost is left as stored), and the depth of
  /// the unit cost's own recalculation after the taxes (their change handlers nest a recalculation).
  bool naMostra = false;
  int recalculos = 0;
  /// Lookups the field changes of one shown item repeat over the same inputs (the DIFAL calculation form,
  /// the category's return flag, the complement chain of the invoice, the automatic tax mode), by their
  /// inputs; dropped at every show.
  std::map<std::string, std::string> formasDifal;
  /// The DIFAL value and base the suite's routines gave for a form and its inputs: the unit cost asks them
  /// again at every value change, mostly over the same inputs. Dropped at every show.
  std::map<std::pair<std::string, std::array<double, 6>>, std::pair<double, double>> difais;
  std::map<double, int> devolucoes;
  std::map<std::string, std::optional<std::array<double, 4>>> elos;
  /// The automatic tax mode of a category: its return flag 0 and the configuration's switch, and its start.
  struct ModoAutomatico {
    bool automatico = false;
    platform::Variant inicio;
  };
  std::map<double, ModoAutomatico> modosAutomaticos;
  /// One user action (a handler and all it calls; they nest): the configuration and the tax state's
  /// lookups are read once in it, and forgotten when the outermost one ends.
  int acoes = 0;
  struct Acao {
    explicit Acao(Impl& impl) : d(impl) { ++d.acoes; }
    ~Acao() {
      if (--d.acoes == 0) d.lidasNaAcao = {};
    }
    Acao(const Acao&) = delete;
    Acao& operator=(const Acao&) = delete;
    Impl& d;
    core::ConfiguracaoMantida configuracao;
  };
  /// What the three situation tables say of a set of situations (a situation without a row is type 0).
  struct Situacoes {
    int tipoICMS = 0, substituicao = 0, tipoReducao = 0, diferimento = 0, tipoIPI = 0, tipoPisCofins = 0,
        incideCustoMedio = 0;
  };
  struct LidasNaAcao {
    std::map<std::string, Situacoes> situacoes;  ///< by the ICMS, IPI and PIS/COFINS situations
    std::map<std::string, std::string> naturezas;  ///< TIPO_NATUREZA by CFOP
    std::map<double, bool> buscaBase;    ///< BUSCA_BASE_ICMS by invoice
    std::map<double, bool> liminares;    ///< the supplier's injunction by supplier
  } lidasNaAcao;
  /// The sum the footer last warned about: one warning per change of the sum.
  std::optional<double> somaAvisada;
  // asset locations (general) and the series and plates of the asset units
  platform::db::TQuery seriePlaca;
  platform::db::TUpdateSQL updSeriePlaca;
  platform::db::TDataSource dsSeriePlaca{&seriePlaca};
  // asset identification: one asset by its code
  platform::db::TQuery bem;
};

namespace item_editor {

/// A control named `nome` under `parent`, placed.
template <class T>
T* novo(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent, const char* nome, int x, int y,
        int w, int h) {
  auto* c = new T(owner);
  c->SetName(nome);
  if (parent) c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

/// Reopens q with its parameters bound by name.
void Reabre(platform::db::TQuery& q, const std::vector<std::pair<const char*, platform::Variant>>& params);
/// A new query on "Data_Base" with `sql`, its parameters bound by name, open.
std::unique_ptr<platform::db::TQuery> Consulta(const std::string& sql,
                                               const std::vector<std::pair<const char*, platform::Variant>>& params);
/// The same, run as a statement.
void Executa(const std::string& sql, const std::vector<std::pair<const char*, platform::Variant>>& params);

/// Null as 0.
double Numero(const platform::Variant& v);
/// Writes v to f unless f already holds it: a value written again unchanged
/// would only notify every control bound to the item (and the handlers they run).
void PoeSeMudou(platform::db::TField& f, double v);
void PoeSeMudou(platform::db::TField& f, const std::string& v);
/// The menu colour and disabled, or the window colour and enabled.
void Habilita(platform::vcl::TControl& c, bool on);

/// Asserts that no transaction is open on "Data_Base": a block that commits
/// by itself would otherwise end a save of the caller's half done.
void SemTransacaoAberta();

/// Ticks or clears the box without running its click handler.
void Marca(platform::vcl::TCustomCheckBox& c, bool on);

// Tax tabs, DIFAL and the automatic rules
/// The installation's country is the one whose tax is inside the base (IVA).
bool PaisIVA();
/// Focuses c when it can take the focus.
void Foca(platform::vcl::TWinControl* c);
// Tax tabs: the inactive-border colour of a closed tax edit, and the binding of a control to the item.
constexpr platform::vcl::TColor clInactiveBorder = platform::vcl::TColor(0x8000000B);

/// c bound to the item's column `nomeCampo` at every LigaItens (`liga` is Impl::liga).
template <class T>
T* Liga(std::vector<std::function<void(platform::db::TDataSource*)>>& liga, T* c, const char* nomeCampo) {
  liga.push_back([c, nomeCampo](platform::db::TDataSource* ds) {
    c->SetDataSource(ds);
    c->SetDataField(nomeCampo);
  });
  return c;
}

// Lots, fixed assets and CIAP
/// The suite database "Data_Base"; platform::Exception when it is not there.
platform::db::TDatabase& Banco();
/// The error dialog, then a silent abort.
[[noreturn]] void RecusaErro(const std::string& texto);

}  // namespace item_editor
}  // namespace entry_invoice
