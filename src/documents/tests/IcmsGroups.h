// IcmsGroups.h - which ICMS groups of an item read a situation code, asked
// the way a reader looking for the item's group asks: every group accessor
// in member order, CST for the normal regime and CSOSN for the Simples
// Nacional groups. Works for the ICMS type of any NF-e layout.
#pragma once

#include <string>
#include <utility>

namespace documents::testing {

/// Names of the groups whose code reads non-empty, space-separated.
template <class Icms>
std::string GroupsWithACode(Icms* icms) {
  const std::pair<const char*, std::string> codes[] = {
      {"ICMS00", icms->Get_ICMS00()->Get_CST()},         {"ICMS10", icms->Get_ICMS10()->Get_CST()},
      {"ICMS20", icms->Get_ICMS20()->Get_CST()},         {"ICMS30", icms->Get_ICMS30()->Get_CST()},
      {"ICMS40", icms->Get_ICMS40()->Get_CST()},         {"ICMS51", icms->Get_ICMS51()->Get_CST()},
      {"ICMS60", icms->Get_ICMS60()->Get_CST()},         {"ICMS70", icms->Get_ICMS70()->Get_CST()},
      {"ICMS90", icms->Get_ICMS90()->Get_CST()},         {"ICMSPart", icms->Get_ICMSPart()->Get_CST()},
      {"ICMSST", icms->Get_ICMSST()->Get_CST()},         {"ICMSSN101", icms->Get_ICMSSN101()->Get_CSOSN()},
      {"ICMSSN102", icms->Get_ICMSSN102()->Get_CSOSN()}, {"ICMSSN201", icms->Get_ICMSSN201()->Get_CSOSN()},
      {"ICMSSN202", icms->Get_ICMSSN202()->Get_CSOSN()}, {"ICMSSN500", icms->Get_ICMSSN500()->Get_CSOSN()},
      {"ICMSSN900", icms->Get_ICMSSN900()->Get_CSOSN()},
  };
  std::string found;
  for (const auto& [name, code] : codes)
    if (!code.empty()) found += (found.empty() ? "" : " ") + std::string(name);
  return found;
}

}  // namespace documents::testing
