// DateUtils.cpp - ISO 8601 texts and the conversions of the system's zone,
// through the C library's mktime/timegm on whole seconds (the milliseconds
// ride along unchanged).
#include "platform/DateUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

// Splits a TDateTime into the C library's calendar fields plus milliseconds, lets mktime, timegm,
// gmtime_r or localtime_r do the zone work, and joins the result again. Writing a text goes
// through decompoe, with deslocamentoLocal supplying the offset when the input is local. Reading
// builds universal time from the digits and the written offset, then passes through ToLocalTime if
// local time was asked for.
struct Partes {
  tm campos{};
  int ms = 0;
};

Partes decompoe(TDateTime dt) {
  Partes p;
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
  DecodeDate(dt, ano, mes, dia);
  DecodeTime(dt, hora, minuto, segundo, p.ms);
  // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2; compoe
  // undoes both shifts.
  p.campos.tm_year = ano - 1900;
  p.campos.tm_mon = mes - 1;
  p.campos.tm_mday = dia;
  p.campos.tm_hour = hora;
  p.campos.tm_min = minuto;
  p.campos.tm_sec = segundo;
  return p;
}

TDateTime compoe(const tm& t, int ms) {
  // tm allows second 60 for a leap second, which is held at 59 here.
  return EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
         EncodeTime(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59), ms);
}

/// Minutes the local zone is ahead of universal time at the local moment dt.
int deslocamentoLocal(TDateTime dt) {
  Partes p = decompoe(dt);
  // -1 makes mktime decide whether summer time applies; the initial 0 would claim standard time
  // and shift summer dates.
  p.campos.tm_isdst = -1;
  const std::time_t t = std::mktime(&p.campos);
  tm universal{};
  gmtime_r(&t, &universal);
  // Reading both sets of fields as universal leaves just the zone's offset: 14:07 local against
  // 17:07 universal gives -10800 seconds, so -180.
  return static_cast<int>(std::lround(std::difftime(timegm(&p.campos), timegm(&universal)) / 60));
}

// Needs exactly n digits from at; on failure out may hold a partial number.
bool digitos(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

TDateTime ToUniversalTime(TDateTime local) {
  Partes p = decompoe(local);
  p.campos.tm_isdst = -1;
  const std::time_t t = std::mktime(&p.campos);
  tm universal{};
  gmtime_r(&t, &universal);
  return compoe(universal, p.ms);
}

TDateTime ToLocalTime(TDateTime universal) {
  Partes p = decompoe(universal);
  // timegm applies no zone, so no summer-time flag is needed; localtime_r picks the offset for
  // that instant.
  const std::time_t t = timegm(&p.campos);
  tm local{};
  localtime_r(&t, &local);
  return compoe(local, p.ms);
}

std::string DateToISO8601(TDateTime dt, bool inputIsUTC) {
  const Partes p = decompoe(dt);
  char texto[40];
  std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.campos.tm_year + 1900,
                p.campos.tm_mon + 1, p.campos.tm_mday, p.campos.tm_hour, p.campos.tm_min, p.campos.tm_sec, p.ms);
  const std::string s = texto;
  if (inputIsUTC) return s + "Z";
  const int minutos = deslocamentoLocal(dt);
  char zona[8];
  // The sign is printed apart and the parts use the absolute value, so -210 gives "-03:30".
  std::snprintf(zona, sizeof zona, "%c%02d:%02d", minutos < 0 ? '-' : '+', std::abs(minutos) / 60,
                std::abs(minutos) % 60);
  return s + zona;
}

bool TryISO8601ToDate(std::string_view s, TDateTime& out, bool returnUTC) {
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, ms = 0;
  // The length test comes before s[4] and s[7] are read.
  if (!digitos(s, 0, 4, ano) || s.size() < 10 || s[4] != '-' || !digitos(s, 5, 2, mes) || s[7] != '-' ||
      !digitos(s, 8, 2, dia))
    return false;
  std::size_t i = 10;
  if (i < s.size() && (s[i] == 'T' || s[i] == 't' || s[i] == ' ')) {
    if (!digitos(s, i + 1, 2, hora) || i + 3 >= s.size() || s[i + 3] != ':' || !digitos(s, i + 4, 2, minuto))
      return false;
    i += 6;
    if (i < s.size() && s[i] == ':') {
      if (!digitos(s, i + 1, 2, segundo)) return false;
      i += 3;
      if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        std::size_t f = i + 1;
        int casas = 0;
        ms = 0;
        while (f < s.size() && std::isdigit(static_cast<unsigned char>(s[f]))) {
          // Digits past the third are dropped, not rounded: ".1239" gives 123, while ".5" is
          // padded below to 500.
          if (casas < 3) ms = ms * 10 + (s[f] - '0');
          ++casas;
          ++f;
        }
        if (casas == 0) return false;
        for (int k = casas; k < 3; ++k) ms *= 10;
        i = f;
      }
    }
  }
  int zona = 0;  // minutes ahead of universal time
  if (i < s.size()) {
    if ((s[i] == 'Z' || s[i] == 'z') && i + 1 == s.size()) {
      i = s.size();
    } else if (s[i] == '+' || s[i] == '-') {
      int h = 0, m = 0;
      if (!digitos(s, i + 1, 2, h)) return false;
      std::size_t j = i + 3;
      if (j < s.size() && s[j] == ':') ++j;
      if (j < s.size() && !digitos(s, j, 2, m)) return false;
      if (j < s.size()) j += 2;
      if (j != s.size() || h > 23 || m > 59) return false;
      zona = (s[i] == '-' ? -1 : 1) * (h * 60 + m);
      i = s.size();
    } else {
      return false;
    }
  }
  TDateTime data = 0, hora_ = 0;
  if (!TryEncodeDate(ano, mes, dia, data) || !TryEncodeTime(hora, minuto, segundo, ms, hora_)) return false;
  // An offset ahead of universal time is subtracted: 14:07 at -03:00 adds 0.125 day, giving 17:07.
  // The 24.0 avoids integer division, which would lose the fraction.
  const TDateTime universal = data + hora_ - zona / (24.0 * 60);
  out = returnUTC ? universal : ToLocalTime(universal);
  return true;
}

}  // namespace platform
