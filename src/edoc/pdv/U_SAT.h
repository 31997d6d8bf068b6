// U_SAT.h - the CF-e SAT companion (TF_SAT): the letters the SAT service
// takes and its tag writer.
#pragma once

#include <string>
#include <vector>

namespace platform::db {
class TDataSet;
}

namespace edoc {

class TF_SAT {
 public:
  /// Accented letters as plain ones ("Açúcar" -> "Acucar"), "º" and "ª" as "."; the rest as it is.
  static std::string ReplaceCaracteres(const std::string& value);
  /// name=value of each non-null column before the first named FIM (all of them without one).
  static void GerarTags(std::vector<std::string>& arquivo, platform::db::TDataSet& Q_Tags);
};

}  // namespace edoc
