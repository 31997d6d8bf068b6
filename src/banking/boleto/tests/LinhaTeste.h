// LinhaTeste.h - one-row in-memory tables standing for the boleto form's
// datasets, their column types taken from a default row.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "platform/db/MemoryData.h"

namespace banking::teste {

using Valores = std::map<std::string, platform::Variant>;

/// An open one-row table with the columns of base, values replaced by over.
inline std::unique_ptr<platform::db::TRxMemoryData> linha(const Valores& base, const Valores& over = {}) {
  using platform::db::TFieldType;
  auto t = std::make_unique<platform::db::TRxMemoryData>();
  Valores v = base;
  for (const auto& [k, x] : over) v[k] = x;
  std::vector<platform::Variant> valores;
  for (const auto& [k, x] : v) {
    const platform::Variant& tipo = base.count(k) ? base.at(k) : x;
    TFieldType ft = TFieldType::ftString;
    switch (tipo.Type()) {
      case platform::VarType::Integer: ft = TFieldType::ftInteger; break;
      case platform::VarType::Double: ft = TFieldType::ftFloat; break;
      case platform::VarType::Date: ft = TFieldType::ftDateTime; break;
      default: break;
    }
    t->AddField(k, ft, ft == TFieldType::ftString ? 4000 : 0);
    valores.push_back(x);
  }
  t->Open();
  t->AppendRecord(valores);
  return t;
}

}  // namespace banking::teste
