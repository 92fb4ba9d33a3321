/*
 * Turns the ISO 8601 texts of the XML formats into spreadsheet numbers: dates and times into
 * serial days since an epoch, durations into days. Small readers share a position that each
 * advances only when it succeeds, so a reader chain stops at the first mismatch. read_date checks
 * the month and day and converts through days_from_civil, a day count from 1970-01-01.
 * iso_date_to_serial subtracts the epoch's day count from the date's, and iso_duration_to_days
 * adds up seconds per unit before dividing by 86400.
 */
#include "engine/sheet/serial_date.h"

#include <charconv>
#include <cstdint>

namespace vers::engine::sheet {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months 13 and 14 of the previous year, so a leap day falls last
  // in its year. Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4
  // * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // C++ division truncates toward zero, so negative years are shifted by 399 to get the floor: y =
  // -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Maps March to 0 through February to 11; (153 * mp + 2) / 5 is the number of days before that
  // month in a year that starts in March.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Adds a day every 4 years, drops one every 100, and adds one back every 400 (146097 days per
  // era).
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int64_t y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must lie in 1..12; read_date checks this before calling.
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Reads exactly count digits at pos.
bool read_digits(std::string_view text, size_t& pos, size_t count, int& out) {
  // Checks the bounds first so that no character past the end is read; pos moves only when all
  // count digits are read.
  if (pos + count > text.size()) return false;
  out = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// Reads a non-negative decimal number ("07", "7.25") at pos.
bool read_decimal(std::string_view text, size_t& pos, double& out) {
  const size_t start = pos;
  while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.')) ++pos;
  if (pos == start) return false;
  // from_chars has to use every gathered character: "1.2.3" fails because parsing stops before the
  // second dot.
  const auto result = std::from_chars(text.data() + start, text.data() + pos, out);
  return result.ec == std::errc() && result.ptr == text.data() + pos;
}

// Reads "YYYY-MM-DD" at pos as a day count from 1970-01-01.
bool read_date(std::string_view text, size_t& pos, int64_t& days) {
  int y = 0, m = 0, d = 0;
  if (!read_digits(text, pos, 4, y) || !expect(text, pos, '-') || !read_digits(text, pos, 2, m) ||
      !expect(text, pos, '-') || !read_digits(text, pos, 2, d))
    return false;
  if (m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return false;
  days = days_from_civil(y, m, d);
  return true;
}

}  // namespace

bool parse_epoch(std::string_view text, Epoch& epoch) {
  size_t pos = 0;
  int64_t days = 0;
  // The whole text must be the date, with nothing after it.
  if (!read_date(text, pos, days) || pos != text.size()) return false;
  // read_date has already checked the digits and dashes at these fixed offsets, so the fields are
  // read straight from them.
  std::from_chars(text.data(), text.data() + 4, epoch.year);
  std::from_chars(text.data() + 5, text.data() + 7, epoch.month);
  std::from_chars(text.data() + 8, text.data() + 10, epoch.day);
  return true;
}

bool iso_date_to_serial(std::string_view text, const Epoch& epoch, double& serial) {
  size_t pos = 0;
  // A time alone ("10:10:10") is a time of day: the fraction only.
  const bool time_only = text.size() > 2 && text[2] == ':';
  int64_t days = days_from_civil(epoch.year, epoch.month, epoch.day);
  if (!time_only && !read_date(text, pos, days)) return false;
  double fraction = 0;
  if (time_only || (pos < text.size() && text[pos] == 'T')) {
    if (!time_only) ++pos;
    int h = 0, m = 0;
    double s = 0;
    if (!read_digits(text, pos, 2, h) || !expect(text, pos, ':') || !read_digits(text, pos, 2, m)) return false;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!read_decimal(text, pos, s)) return false;
    }
    // Hour 24 and seconds up to 60.999… are accepted. For "09:05:07" the fraction is (32400 + 300
    // + 7) / 86400 ≈ 0.37855.
    if (h > 24 || m > 59 || s >= 61) return false;
    fraction = (h * 3600.0 + m * 60.0 + s) / 86400.0;
  }
  // A zone suffix: "Z" or "+03:00" / "-05:00".
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int zh = 0, zm = 0;
    ++pos;
    // The offset is read only to check its form; it does not shift the result.
    if (!read_digits(text, pos, 2, zh) || !expect(text, pos, ':') || !read_digits(text, pos, 2, zm)) return false;
  }
  if (pos != text.size()) return false;
  // With the default epoch 1899-12-30, "1900-01-01" gives 2.
  serial = double(days - days_from_civil(epoch.year, epoch.month, epoch.day)) + fraction;
  return true;
}

bool iso_duration_to_days(std::string_view text, double& days) {
  size_t pos = 0;
  // An optional leading minus negates the whole duration.
  const bool negative = expect(text, pos, '-');
  if (!expect(text, pos, 'P')) return false;
  double seconds = 0;
  bool in_time = false, any = false;
  while (pos < text.size()) {
    if (text[pos] == 'T') {
      // A second T is rejected; M means minutes only after T, and before it M is rejected like Y.
      if (in_time) return false;
      in_time = true;
      ++pos;
      continue;
    }
    double amount = 0;
    // Each number must be followed by a unit letter.
    if (!read_decimal(text, pos, amount) || pos >= text.size()) return false;
    const char unit = text[pos++];
    any = true;
    if (!in_time && unit == 'D') seconds += amount * 86400.0;
    else if (!in_time && unit == 'W') seconds += amount * 7 * 86400.0;
    else if (in_time && unit == 'H') seconds += amount * 3600.0;
    else if (in_time && unit == 'M') seconds += amount * 60.0;
    else if (in_time && unit == 'S') seconds += amount;
    else return false;  // years and months have no fixed length in days
  }
  // "P" or "PT" alone has no component and fails. "P1DT2H" gives (86400 + 7200) / 86400 ≈ 1.0833
  // days.
  if (!any) return false;
  days = (negative ? -seconds : seconds) / 86400.0;
  return true;
}

}  // namespace vers::engine::sheet
